// Limit checks: the encoding (money below 1048576, traffic from there), the
// painting and tap measures, the order in which a tap clears limits, and the
// 64-bit traffic measure that does not wrap past 4 GiB.
#include <gtest/gtest.h>

#include "accounting/limits.h"
#include "core/meter_state.h"
#include "support/meter_state_reset.h"

namespace {

class Limits : public ::testing::Test {
 protected:
  void SetUp() override { ResetMeterState(); }
  void TearDown() override { ResetMeterState(); }
};

struct LimitCase {
  const char* name;
  uint32_t dayLimit;
  int32_t dayCost, dayIn, dayOut;
  int connected;
  int64_t sessionCost;
  int32_t sessionIn;  // the session's raw bytes (surpluses 0)
  bool exceeded;
};

TEST_F(Limits, DayLimitTable) {
  const LimitCase cases[] = {
      {"no limit", 0, 100000, 100000, 100000, 1, 100000, 100000000, false},
      {"money equal with session", 500, 400, 0, 0, 1, 100, 0, true},
      {"money below offline", 500, 499, 0, 0, 0, 100, 0, false},
      {"money equal offline", 500, 500, 0, 0, 0, 0, 0, true},
      {"closed session cost no longer counts", 500, 400, 0, 0, 0, 100, 0, false},
      {"money 1048575 is money", 1048575, 1048575, 0, 0, 0, 0, 0, true},
      {"traffic 24575 session bytes", 1048576, 0, 600, 400, 1, 0, 24575, false},
      {"traffic 24576 session bytes", 1048576, 0, 600, 400, 1, 0, 24576, true},
      {"1048576 is traffic, not money", 1048576, 2000000, 0, 0, 0, 0, 0, false},
      {"negative money is below", 500, 0, 0, 0, 1, -1, 0, false},
      {"money above 32 bits is above", 500, 0, 0, 0, 1, int64_t(1) << 32, 0, true},
  };
  for (const auto& c : cases) {
    ResetMeterState();
    MeterState.DayLimit = c.dayLimit;
    MeterState.DayCost = c.dayCost;
    MeterState.DayIn = c.dayIn;
    MeterState.DayOut = c.dayOut;
    MeterState.Connected = c.connected;
    MeterState.SessionCost = c.sessionCost;
    MeterState.SessionIn = c.sessionIn;
    EXPECT_EQ(IsLimitExceeded(), c.exceeded) << c.name;
  }
}

TEST_F(Limits, EachPeriodUsesItsOwnCounters) {
  struct {
    uint32_t day, month, total;
    int32_t monthCost, totalIn;
    bool exceeded;
  } cases[] = {
      {0, 300, 0, 300, 0, true},
      {0, 300, 0, 299, 0, false},
      {0, 0, 2097152, 0, 2048, true},
      {0, 0, 2097152, 0, 2047, false},
  };
  for (const auto& c : cases) {
    ResetMeterState();
    MeterState.DayLimit = c.day;
    MeterState.MonthLimit = c.month;
    MeterState.TotalLimit = c.total;
    MeterState.MonthCost = c.monthCost;
    MeterState.TotalIn = c.totalIn;
    EXPECT_EQ(IsLimitExceeded(), c.exceeded) << c.month << " " << c.total;
  }
}

TEST_F(Limits, PaintAndTapMeasuresDifferByTheSessionsPartialKilobyte) {
  MeterState.Connected = 1;
  MeterState.DayIn = 10;
  MeterState.SessionIn = 1000;
  MeterState.InSurplus = 30;
  MeterState.RoundSurplus = 10;
  MeterState.SessionOut = 5;  // 1045 bytes: one whole kilobyte
  EXPECT_EQ(SessionKilobytes(), 1);
  EXPECT_EQ(DayKilobytes(), 11);
  EXPECT_EQ(PaintTrafficMeasure(MeterState.DayIn, MeterState.DayOut), 11 * 1024);
  EXPECT_EQ(TapTrafficMeasure(MeterState.DayIn, MeterState.DayOut), 10 * 1024 + 1045);
  MeterState.Connected = 0;
  EXPECT_EQ(DayKilobytes(), 10);
  EXPECT_EQ(TapTrafficMeasure(MeterState.DayIn, MeterState.DayOut), 10 * 1024);
}

TEST_F(Limits, TrafficPastFourGibibytesStaysAboveTheLimit) {
  // 4 GiB + 1 MiB in kilobytes: a 32-bit product would wrap to 1 MiB.
  MeterState.TotalIn = 4 * 1024 * 1024 + 1024;
  MeterState.TotalLimit = 10u * 1048576;
  EXPECT_EQ(PaintTrafficMeasure(MeterState.TotalIn, 0), (int64_t(4) << 30) + 1048576);
  EXPECT_TRUE(IsLimitExceeded());
  EXPECT_TRUE(IsMeasureAtLimit(TapTrafficMeasure(MeterState.TotalIn, 0), MeterState.TotalLimit));
}

TEST_F(Limits, StoredExtremesNeitherCrashNorWrapSigned) {
  MeterState.Connected = 1;
  MeterState.SessionIn = INT32_MAX;
  MeterState.SessionOut = INT32_MAX;
  MeterState.InSurplus = INT32_MAX;
  MeterState.RoundSurplus = INT32_MAX;
  MeterState.DayIn = INT32_MAX;
  MeterState.DayOut = INT32_MAX;
  MeterState.DayCost = -1;  // 4294967295 cents as an unsigned counter
  MeterState.SessionCost = INT64_MAX;
  MeterState.DayLimit = 1048576;
  EXPECT_TRUE(IsLimitExceeded());
  (void)DayKilobytes();
  (void)MoneyMeasure(MeterState.DayCost);
}

}  // namespace
