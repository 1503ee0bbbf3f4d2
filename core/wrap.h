// Fixed-width arithmetic as the phone does it: 32-bit results wrap around
// instead of overflowing. Sums are formed in 64 bits and narrowed here, so
// the wrap is defined behaviour rather than signed overflow.
#pragma once

#include <cstdint>

// The low 32 bits of v as a signed number (two's complement wrap-around).
inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// a + b with 32-bit wrap-around.
inline int32_t WrapAdd32(int32_t a, int32_t b) { return Wrap32(int64_t(a) + int64_t(b)); }
