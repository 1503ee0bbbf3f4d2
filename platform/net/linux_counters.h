// Turning successive readings of an interface's byte counters into the bytes
// a connection carried. Pure functions, so that each edge case (wrap, reset,
// re-created interface, implausible jump) has a test of its own.
#pragma once

#include <cstdint>

namespace ce::linuxnet {

// A counter that goes up by more than any link can carry since the last
// reading is not believed. A link's nominal speed is no bound (a veth pair
// carries gigabytes a second at "10000"), so the bound is a rate no link
// reaches: 2^40 bytes a second (8.8 Tbit/s, eleven times 800G Ethernet).
constexpr uint64_t kMaxLinkBytesPerSecond = uint64_t{1} << 40;
// Allowance that does not depend on the elapsed time: one millisecond at
// that rate, so two readings in the same millisecond may differ by as much.
constexpr uint64_t kMinimumCapBytes = kMaxLinkBytesPerSecond / 1000;
// A counter that falls is taken for a 32-bit counter that wrapped only when
// it was this close to the top before (otherwise it was reset).
constexpr uint64_t kWrapWindow = 0x10000000;  // 256 MiB below 2^32

// Most bytes a link can carry in elapsedMs, with kMinimumCapBytes;
// saturates instead of overflowing.
uint64_t TransferCapBytes(uint64_t elapsedMs);

enum class DeltaKind {
  Counted,    // normal increase, counted
  Wrapped32,  // a 32-bit counter wrapped: uint32_t(after - before) counted
  Reset,      // counter fell (driver reset): new baseline, nothing counted
  TooLarge,   // more than the link could have carried: new baseline, nothing counted
};

struct CounterDelta {
  uint64_t bytes;  // what to add to the connection's total
  DeltaKind kind;
};

// The bytes between two readings of one counter of one interface instance.
// Whatever the inputs, the result never exceeds capBytes.
CounterDelta ComputeCounterDelta(uint64_t before, uint64_t after, uint64_t capBytes);

// A reading of one interface: identity, counters and when it was taken.
struct CounterReading {
  uint32_t ifindex;
  uint64_t rx;
  uint64_t tx;
  uint64_t atMs;  // monotonic milliseconds
};

// The running totals of one connection since the service first saw it up.
struct LinkTotals {
  CounterReading last;  // baseline for the next reading
  uint64_t rxTotal = 0;
  uint64_t txTotal = 0;
};

enum class AdvanceKind { Counted, NewInstance };

// Folds a new reading into the totals and makes it the new baseline. A new
// ifindex under the same name (the interface was re-created) restarts the
// baseline without counting; a clock that did not move forward counts as
// no time elapsed.
AdvanceKind AdvanceLinkTotals(LinkTotals* totals, const CounterReading& now);

}  // namespace ce::linuxnet
