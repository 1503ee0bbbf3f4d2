// Counter deltas with sanity checks against wraps, resets and jumps.
#include "net/linux_counters.h"

#include <cassert>

namespace ce::linuxnet {

namespace {

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return UINT64_MAX;
  return sum;
}

}  // namespace

uint64_t TransferCapBytes(uint64_t elapsedMs) {
  // In 128 bits so that nothing overflows.
  unsigned __int128 bytes =
      static_cast<unsigned __int128>(kMaxLinkBytesPerSecond) * elapsedMs / 1000 + kMinimumCapBytes;
  return bytes > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(bytes);
}

CounterDelta ComputeCounterDelta(uint64_t before, uint64_t after, uint64_t capBytes) {
  if (after >= before) {
    uint64_t d = after - before;
    if (d > capBytes) return {0, DeltaKind::TooLarge};
    return {d, DeltaKind::Counted};
  }
  // The counter fell. Only a 32-bit counter just below the top can have
  // wrapped; its true increase is the unsigned 32-bit difference.
  if (before <= UINT32_MAX && after <= UINT32_MAX && before >= (uint64_t{1} << 32) - kWrapWindow) {
    uint64_t d = static_cast<uint32_t>(static_cast<uint32_t>(after) - static_cast<uint32_t>(before));
    if (d <= capBytes) return {d, DeltaKind::Wrapped32};
  }
  return {0, DeltaKind::Reset};
}

AdvanceKind AdvanceLinkTotals(LinkTotals* totals, const CounterReading& now) {
  assert(totals != nullptr);
  if (now.ifindex != totals->last.ifindex) {
    totals->last = now;
    return AdvanceKind::NewInstance;
  }
  uint64_t elapsed = now.atMs > totals->last.atMs ? now.atMs - totals->last.atMs : 0;
  uint64_t cap = TransferCapBytes(elapsed);
  totals->rxTotal = SaturatingAdd(totals->rxTotal, ComputeCounterDelta(totals->last.rx, now.rx, cap).bytes);
  totals->txTotal = SaturatingAdd(totals->txTotal, ComputeCounterDelta(totals->last.tx, now.tx, cap).bytes);
  totals->last = now;
  return AdvanceKind::Counted;
}

}  // namespace ce::linuxnet
