// The counter delta rules: each edge case of the kernel's byte counters is a
// test of its own, named after it.
#include <gtest/gtest.h>

#include "platform/net/linux_counters.h"

using namespace ce::linuxnet;

namespace {
constexpr uint64_t kBig = 1ull << 40;
}

TEST(LinuxNetCounters, NormalIncreaseIsCounted) {
  CounterDelta d = ComputeCounterDelta(1000, 5000, kBig);
  EXPECT_EQ(d.bytes, 4000u);
  EXPECT_EQ(d.kind, DeltaKind::Counted);
}

TEST(LinuxNetCounters, UnchangedCounterCountsNothing) {
  EXPECT_EQ(ComputeCounterDelta(42, 42, kBig).bytes, 0u);
}

TEST(LinuxNetCounters, Wrap32CountsTheUnsignedDifference) {
  // 100 bytes before the top, 200 after it: 300 bytes, not MAX - a + b = 299.
  CounterDelta d = ComputeCounterDelta(0xFFFFFFFFull - 99, 200, kBig);
  EXPECT_EQ(d.kind, DeltaKind::Wrapped32);
  EXPECT_EQ(d.bytes, 300u);
  EXPECT_EQ(ComputeCounterDelta(0xFFFFFFFFull, 0, kBig).bytes, 1u);
}

TEST(LinuxNetCounters, DropFarBelowTheTopIsResetNotWrap) {
  // A driver reset from 3 GB to a few bytes would read as a 1.3 GB "wrap".
  CounterDelta d = ComputeCounterDelta(3'000'000'000ull, 10, kBig);
  EXPECT_EQ(d.kind, DeltaKind::Reset);
  EXPECT_EQ(d.bytes, 0u);
  EXPECT_EQ(ComputeCounterDelta(1000, 10, kBig).kind, DeltaKind::Reset);
}

TEST(LinuxNetCounters, DropOf64BitCounterIsReset) {
  CounterDelta d = ComputeCounterDelta(50'000'000'000ull, 4096, kBig);
  EXPECT_EQ(d.kind, DeltaKind::Reset);
  EXPECT_EQ(d.bytes, 0u);
}

TEST(LinuxNetCounters, WrapLargerThanTheCapIsReset) {
  CounterDelta d = ComputeCounterDelta(0xFFFFFFFFull - 99, 5000, 1000);
  EXPECT_EQ(d.kind, DeltaKind::Reset);
  EXPECT_EQ(d.bytes, 0u);
}

TEST(LinuxNetCounters, JumpBeyondTheCapIsNotCounted) {
  CounterDelta d = ComputeCounterDelta(1000, 1000 + 5'000'000'001ull, 5'000'000'000ull);
  EXPECT_EQ(d.kind, DeltaKind::TooLarge);
  EXPECT_EQ(d.bytes, 0u);
  EXPECT_EQ(ComputeCounterDelta(1000, 1000 + 5'000'000'000ull, 5'000'000'000ull).kind,
            DeltaKind::Counted);
}

TEST(LinuxNetCounters, CapFollowsSpeedElapsedTimeAndMargin) {
  struct { uint64_t bps, ms, cap; } cases[] = {
      {100'000'000, 1000, 2 * 12'500'000 + kMinimumCapBytes},     // 100 Mbit/s, 1 s
      {0, 1000, 2 * 1'250'000'000ull + kMinimumCapBytes},         // unknown: 10 Gbit/s
      {1'000'000, 0, kMinimumCapBytes},                           // same millisecond
      {UINT64_MAX, UINT64_MAX, UINT64_MAX},                       // saturates
      {8000, UINT64_MAX, UINT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(TransferCapBytes(c.bps, c.ms), c.cap) << c.bps << " " << c.ms;
}

TEST(LinuxNetCounters, TotalsAccumulateFromTheBaseline) {
  LinkTotals t{{7, 1'000'000'000, 500'000'000, 0}};
  EXPECT_EQ(AdvanceLinkTotals(&t, {7, 1'000'010'000, 500'002'000, 2000}, 0), AdvanceKind::Counted);
  EXPECT_EQ(AdvanceLinkTotals(&t, {7, 1'000'030'000, 500'003'000, 4000}, 0), AdvanceKind::Counted);
  EXPECT_EQ(t.rxTotal, 30'000u);
  EXPECT_EQ(t.txTotal, 3'000u);
}

TEST(LinuxNetCounters, NewIfindexRestartsTheBaselineWithoutAJump) {
  LinkTotals t{{7, 4000, 3000, 0}};
  AdvanceLinkTotals(&t, {7, 5000, 3500, 1000}, 0);
  // Re-created interface: new counters start low; then grow from there.
  EXPECT_EQ(AdvanceLinkTotals(&t, {9, 50'000'000'000ull, 20, 2000}, 0), AdvanceKind::NewInstance);
  EXPECT_EQ(t.rxTotal, 1000u);
  EXPECT_EQ(t.txTotal, 500u);
  AdvanceLinkTotals(&t, {9, 50'000'000'100ull, 120, 3000}, 0);
  EXPECT_EQ(t.rxTotal, 1100u);
  EXPECT_EQ(t.txTotal, 600u);
}

TEST(LinuxNetCounters, ResetThenGrowthCountsOnlyTheGrowth) {
  LinkTotals t{{3, 900'000, 900'000, 0}};
  AdvanceLinkTotals(&t, {3, 100, 50, 1000}, 0);
  AdvanceLinkTotals(&t, {3, 600, 150, 2000}, 0);
  EXPECT_EQ(t.rxTotal, 500u);
  EXPECT_EQ(t.txTotal, 100u);
}

TEST(LinuxNetCounters, JumpIsSkippedAndNotCarriedToTheNextReading) {
  // 1 Mbit/s link, 1 s apart: at most 250 kB + the fixed allowance.
  LinkTotals t{{3, 0, 0, 0}};
  AdvanceLinkTotals(&t, {3, 10'000'000'000ull, 100, 1000}, 1'000'000);
  EXPECT_EQ(t.rxTotal, 0u);
  EXPECT_EQ(t.txTotal, 100u);
  AdvanceLinkTotals(&t, {3, 10'000'001'000ull, 200, 2000}, 1'000'000);
  EXPECT_EQ(t.rxTotal, 1000u);
}

TEST(LinuxNetCounters, ClockThatDidNotAdvanceAllowsOnlyTheFixedAllowance) {
  LinkTotals t{{3, 0, 0, 5000}};
  AdvanceLinkTotals(&t, {3, kMinimumCapBytes + 1, 10, 4000}, 0);  // clock went back
  EXPECT_EQ(t.rxTotal, 0u);
  EXPECT_EQ(t.txTotal, 10u);
}
