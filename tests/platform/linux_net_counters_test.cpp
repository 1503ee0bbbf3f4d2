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

TEST(LinuxNetCounters, CapIsARateNoLinkReachesWhateverItsNominalSpeed) {
  struct { uint64_t ms, cap; } cases[] = {
      {1000, kMaxLinkBytesPerSecond + kMinimumCapBytes},  // 1 s
      {0, kMinimumCapBytes},                              // same millisecond
      {UINT64_MAX, UINT64_MAX},                           // saturates
  };
  for (const auto& c : cases) EXPECT_EQ(TransferCapBytes(c.ms), c.cap) << c.ms;
  // The fastest veth pair measured here (8.2 GB/s) and a 6 s poll at
  // 0.96 GB/s stay far inside it.
  EXPECT_GT(TransferCapBytes(1000), 100'000'000'000ull);
  EXPECT_GT(TransferCapBytes(6000), 6'000'000'000ull);
}

TEST(LinuxNetCounters, TotalsAccumulateFromTheBaseline) {
  LinkTotals t{{7, 1'000'000'000, 500'000'000, 0}};
  EXPECT_EQ(AdvanceLinkTotals(&t, {7, 1'000'010'000, 500'002'000, 2000}), AdvanceKind::Counted);
  EXPECT_EQ(AdvanceLinkTotals(&t, {7, 1'000'030'000, 500'003'000, 4000}), AdvanceKind::Counted);
  EXPECT_EQ(t.rxTotal, 30'000u);
  EXPECT_EQ(t.txTotal, 3'000u);
}

TEST(LinuxNetCounters, NewIfindexRestartsTheBaselineWithoutAJump) {
  LinkTotals t{{7, 4000, 3000, 0}};
  AdvanceLinkTotals(&t, {7, 5000, 3500, 1000});
  // Re-created interface: new counters start low; then grow from there.
  EXPECT_EQ(AdvanceLinkTotals(&t, {9, 50'000'000'000ull, 20, 2000}), AdvanceKind::NewInstance);
  EXPECT_EQ(t.rxTotal, 1000u);
  EXPECT_EQ(t.txTotal, 500u);
  AdvanceLinkTotals(&t, {9, 50'000'000'100ull, 120, 3000});
  EXPECT_EQ(t.rxTotal, 1100u);
  EXPECT_EQ(t.txTotal, 600u);
}

TEST(LinuxNetCounters, ResetThenGrowthCountsOnlyTheGrowth) {
  LinkTotals t{{3, 900'000, 900'000, 0}};
  AdvanceLinkTotals(&t, {3, 100, 50, 1000});
  AdvanceLinkTotals(&t, {3, 600, 150, 2000});
  EXPECT_EQ(t.rxTotal, 500u);
  EXPECT_EQ(t.txTotal, 100u);
}

TEST(LinuxNetCounters, JumpIsSkippedAndNotCarriedToTheNextReading) {
  // 1 s apart: at most about 1.1 TB; a counter that jumps by 10 PB is noise.
  LinkTotals t{{3, 0, 0, 0}};
  AdvanceLinkTotals(&t, {3, 10'000'000'000'000'000ull, 100, 1000});
  EXPECT_EQ(t.rxTotal, 0u);
  EXPECT_EQ(t.txTotal, 100u);
  AdvanceLinkTotals(&t, {3, 10'000'000'000'001'000ull, 200, 2000});
  EXPECT_EQ(t.rxTotal, 1000u);
}

TEST(LinuxNetCounters, FastLinksAndFarApartPollsAreCountedInFull) {
  struct { uint64_t bytes, ms; } cases[] = {
      {8'200'000'000ull, 1000},   // 8.2 GB/s for a second
      {5'760'000'000ull, 6000},   // 0.96 GB/s, polls 6 s apart: more than 4 GiB
      {3ull << 33, 32'000},       // 24 GiB between two idle polls
  };
  for (const auto& c : cases) {
    LinkTotals t{{3, 1000, 1000, 0}};
    AdvanceLinkTotals(&t, {3, 1000 + c.bytes, 1000 + c.bytes / 2, c.ms});
    EXPECT_EQ(t.rxTotal, c.bytes) << c.bytes;
    EXPECT_EQ(t.txTotal, c.bytes / 2) << c.bytes;
  }
}

TEST(LinuxNetCounters, ClockThatDidNotAdvanceAllowsOnlyTheFixedAllowance) {
  LinkTotals t{{3, 0, 0, 5000}};
  AdvanceLinkTotals(&t, {3, kMinimumCapBytes + 1, 10, 4000});  // clock went back
  EXPECT_EQ(t.rxTotal, 0u);
  EXPECT_EQ(t.txTotal, 10u);
}
