// Little-endian byte images for tests that build or compare binary records
// (resource data, templates).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// The 16-bit words as bytes, low byte first.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words);
