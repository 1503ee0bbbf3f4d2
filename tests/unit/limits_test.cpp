// Limit checks: the encoding (money below 1048576, traffic from there), the
// painting and tap measures, the order in which a tap clears limits, and the
// 64-bit traffic measure that does not wrap past 4 GiB.
#include <gtest/gtest.h>

#include "accounting/limits.h"
#include "ce/msgbox.h"
#include "ce/registry.h"
#include "support/device_fixture.h"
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
  // The phone's 32-bit sums wrap: INT32_MAX + INT32_MAX kilobytes are -2,
  // and the session's wrapped byte sum (-4) adds no whole kilobyte.
  EXPECT_EQ(SessionKilobytes(), 0);
  EXPECT_EQ(DayKilobytes(), -2);
  // The cost counter counts unsigned; the session's cost is added modulo 2^64.
  EXPECT_EQ(MoneyMeasure(MeterState.DayCost), int64_t(uint64_t(UINT32_MAX) + uint64_t(INT64_MAX)));
  MeterState.SessionCost = 1;
  EXPECT_EQ(MoneyMeasure(MeterState.DayCost), int64_t(UINT32_MAX) + 1);
}

// Reads one stored limit back from the settings key; -1 when it is missing.
int64_t StoredLimit(const char16_t* name) {
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD value = 0, size = sizeof value, type = 0;
  LONG r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_DWORD || size != 4) return -1;
  return value;
}

class ClearLimit : public SimDeviceTest {
 protected:
  void SetUp() override { ResetMeterState(); }
  void TearDown() override { ResetMeterState(); }
};

TEST_F(ClearLimit, ClearsTheFirstReachedLimitPerTapAndStoresAllThree) {
  MeterState.DayLimit = 500;
  MeterState.MonthLimit = 2000;
  MeterState.TotalLimit = 1048576 * 100u;
  MeterState.DayCost = 500;
  MeterState.MonthCost = 2500;
  const struct { uint32_t day, month, total; bool alarm; } taps[] = {
      {0, 2000, 1048576 * 100u, true},  // the day first; the month keeps the alarm on
      {0, 0, 1048576 * 100u, false},    // then the month
      {0, 0, 1048576 * 100u, false},    // nothing more is reached: nothing changes
  };
  for (const auto& t : taps) {
    ClearExceededLimit();
    EXPECT_EQ(MeterState.DayLimit, t.day);
    EXPECT_EQ(MeterState.MonthLimit, t.month);
    EXPECT_EQ(MeterState.TotalLimit, t.total);
    EXPECT_EQ(IsLimitExceeded(), t.alarm);
    EXPECT_EQ(StoredLimit(u"DayLimit"), t.day);
    EXPECT_EQ(StoredLimit(u"MonthLimit"), t.month);
    EXPECT_EQ(StoredLimit(u"TotalLimit"), t.total);
  }
}

TEST_F(ClearLimit, NoLimitsStillWritesTheThreeZeros) {
  ClearExceededLimit();
  EXPECT_EQ(StoredLimit(u"DayLimit"), 0);
  EXPECT_EQ(StoredLimit(u"MonthLimit"), 0);
  EXPECT_EQ(StoredLimit(u"TotalLimit"), 0);
}

TEST_F(ClearLimit, TapMeasureCountsTheSessionsRawBytes) {
  // A limit that is not a whole number of kilobytes (only a hand-edited
  // registry holds one) shows where the two measures differ.
  MeterState.TotalLimit = 1048577;
  MeterState.TotalIn = 1024;
  MeterState.Connected = 1;
  MeterState.SessionIn = 1;
  EXPECT_FALSE(IsLimitExceeded());  // painting counts whole session kilobytes
  ClearExceededLimit();             // a tap counts the raw bytes
  EXPECT_EQ(MeterState.TotalLimit, 0u);
}

TEST_F(ClearLimit, UnsavableKeyShowsTheWarningAndKeepsTheMemoryCleared) {
  MeterState.DayLimit = 100;
  MeterState.DayCost = 100;
  ce::sim::ClearMessageBoxes();
  ce::sim::FailRegistryOpen(-1);
  ce::sim::FailRegistryCreate(-1);
  ClearExceededLimit();
  ce::sim::FailRegistryOpen(0);
  ce::sim::FailRegistryCreate(0);
  EXPECT_EQ(MeterState.DayLimit, 0u);
  const auto& boxes = ce::sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Can't save new settings.");
  EXPECT_EQ(boxes[0].type, UINT(MB_ICONWARNING | MB_TOPMOST));
  EXPECT_EQ(StoredLimit(u"DayLimit"), -1);
}

}  // namespace
