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
    rec.DayLimit = c.dayLimit;
    rec.DayCost = c.dayCost;
    rec.DayIn = c.dayIn;
    rec.DayOut = c.dayOut;
    rec.Connected = c.connected;
    rec.SessionCost = c.sessionCost;
    rec.SessionIn = c.sessionIn;
    EXPECT_EQ(IsLimitExceeded(rec), c.exceeded) << c.name;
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
    rec.DayLimit = c.day;
    rec.MonthLimit = c.month;
    rec.TotalLimit = c.total;
    rec.MonthCost = c.monthCost;
    rec.TotalIn = c.totalIn;
    EXPECT_EQ(IsLimitExceeded(rec), c.exceeded) << c.month << " " << c.total;
  }
}

TEST_F(Limits, PaintAndTapMeasuresDifferByTheSessionsPartialKilobyte) {
  rec.Connected = 1;
  rec.DayIn = 10;
  rec.SessionIn = 1000;
  rec.InSurplus = 30;
  rec.RoundSurplus = 10;
  rec.SessionOut = 5;  // 1045 bytes: one whole kilobyte
  EXPECT_EQ(SessionKilobytes(rec), 1);
  EXPECT_EQ(DayKilobytes(rec), 11);
  EXPECT_EQ(PaintTrafficMeasure(rec, rec.DayIn, rec.DayOut), 11 * 1024);
  EXPECT_EQ(TapTrafficMeasure(rec, rec.DayIn, rec.DayOut), 10 * 1024 + 1045);
  rec.Connected = 0;
  EXPECT_EQ(DayKilobytes(rec), 10);
  EXPECT_EQ(TapTrafficMeasure(rec, rec.DayIn, rec.DayOut), 10 * 1024);
}

TEST_F(Limits, TrafficPastFourGibibytesStaysAboveTheLimit) {
  // 4 GiB + 1 MiB in kilobytes: a 32-bit product would wrap to 1 MiB.
  rec.TotalIn = 4 * 1024 * 1024 + 1024;
  rec.TotalLimit = 10u * 1048576;
  EXPECT_EQ(PaintTrafficMeasure(rec, rec.TotalIn, 0), (int64_t(4) << 30) + 1048576);
  EXPECT_TRUE(IsLimitExceeded(rec));
  EXPECT_TRUE(IsMeasureAtLimit(TapTrafficMeasure(rec, rec.TotalIn, 0), rec.TotalLimit));
}

// A large limit counts only behind the marker; its measure is the 64-bit sum
// of the 32-bit kilobyte counters, so figures past 4 GiB never wrap below it.
TEST_F(Limits, LargeLimitsHeldBehindTheMarker) {
  constexpr uint32_t M = kLargeLimitMarker;
  const struct {
    const char* name;
    uint32_t limit, largeMB;
    int32_t monthIn, monthOut;  // kB
    int connected;
    int32_t sessionIn;
    bool exceeded;
  } cases[] = {
      {"50 GiB, 1 kB short", M, 51200, 52428799, 0, 0, 0, false},
      {"50 GiB reached", M, 51200, 52428800, 0, 0, 0, true},
      {"50 GiB from both directions", M, 51200, 26214400, 26214400, 0, 0, true},
      {"the session's bytes make the last kB", M, 51200, 52428799, 0, 1, 1024, true},
      {"counters each at their top: 2 kB short of 4 TiB", M, 4194304, INT32_MAX, INT32_MAX, 0, 0, false},
      {"counters each at their top, past 2.5 TiB", M, 2621440, INT32_MAX, INT32_MAX, 0, 0, true},
      {"the marker alone: the phone's 4 GiB - 1", M, 0, 4194304, 0, 0, 0, true},
      {"a large limit without the marker counts for nothing", 0, 51200, 52428800, 0, 0, 0, false},
      {"100 TB against full counters", M, 104857600, INT32_MAX, INT32_MAX, 0, 0, false},
  };
  for (const auto& c : cases) {
    ResetMeterState();
    rec.MonthLimit = c.limit;
    rec.MonthLimitMB = c.largeMB;
    rec.MonthIn = c.monthIn;
    rec.MonthOut = c.monthOut;
    rec.Connected = c.connected;
    rec.SessionIn = rec.SessionIn64 = c.sessionIn;
    EXPECT_EQ(IsLimitExceeded(rec), c.exceeded) << c.name;
  }
  EXPECT_EQ(HeldLimit(M, 51200), uint64_t(50) << 30);
  EXPECT_EQ(HeldLimit(M, 0), M);
  EXPECT_EQ(HeldLimit(1048576, 51200), 1048576u);
}

TEST_F(Limits, StoredExtremesNeitherCrashNorWrapSigned) {
  rec.Connected = 1;
  rec.SessionIn = INT32_MAX;
  rec.SessionOut = INT32_MAX;
  rec.InSurplus = INT32_MAX;
  rec.RoundSurplus = INT32_MAX;
  rec.DayIn = INT32_MAX;
  rec.DayOut = INT32_MAX;
  rec.DayCost = -1;  // 4294967295 cents as an unsigned counter
  rec.SessionCost = INT64_MAX;
  rec.DayLimit = 1048576;
  EXPECT_TRUE(IsLimitExceeded(rec));
  // The phone's 32-bit sums wrap: INT32_MAX + INT32_MAX kilobytes are -2,
  // and the session's wrapped byte sum (-4) adds no whole kilobyte.
  EXPECT_EQ(SessionKilobytes(rec), 0);
  EXPECT_EQ(DayKilobytes(rec), -2);
  // The cost counter counts unsigned; the session's cost is added modulo 2^64.
  EXPECT_EQ(MoneyMeasure(rec, rec.DayCost), int64_t(uint64_t(UINT32_MAX) + uint64_t(INT64_MAX)));
  rec.SessionCost = 1;
  EXPECT_EQ(MoneyMeasure(rec, rec.DayCost), int64_t(UINT32_MAX) + 1);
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
  rec.DayLimit = 500;
  rec.MonthLimit = 2000;
  rec.TotalLimit = 1048576 * 100u;
  rec.DayCost = 500;
  rec.MonthCost = 2500;
  const struct { uint32_t day, month, total; bool alarm; } taps[] = {
      {0, 2000, 1048576 * 100u, true},  // the day first; the month keeps the alarm on
      {0, 0, 1048576 * 100u, false},    // then the month
      {0, 0, 1048576 * 100u, false},    // nothing more is reached: nothing changes
  };
  for (const auto& t : taps) {
    ClearExceededLimit(rec);
    EXPECT_EQ(rec.DayLimit, t.day);
    EXPECT_EQ(rec.MonthLimit, t.month);
    EXPECT_EQ(rec.TotalLimit, t.total);
    EXPECT_EQ(IsLimitExceeded(rec), t.alarm);
    EXPECT_EQ(StoredLimit(u"DayLimit"), t.day);
    EXPECT_EQ(StoredLimit(u"MonthLimit"), t.month);
    EXPECT_EQ(StoredLimit(u"TotalLimit"), t.total);
  }
}

TEST_F(ClearLimit, NoLimitsStillWritesTheThreeZeros) {
  ClearExceededLimit(rec);
  EXPECT_EQ(StoredLimit(u"DayLimit"), 0);
  EXPECT_EQ(StoredLimit(u"MonthLimit"), 0);
  EXPECT_EQ(StoredLimit(u"TotalLimit"), 0);
}

TEST_F(ClearLimit, TapMeasureCountsTheSessionsRawBytes) {
  // A limit that is not a whole number of kilobytes (only a hand-edited
  // registry holds one) shows where the two measures differ.
  rec.TotalLimit = 1048577;
  rec.TotalIn = 1024;
  rec.Connected = 1;
  rec.SessionIn = 1;
  EXPECT_FALSE(IsLimitExceeded(rec));  // painting counts whole session kilobytes
  ClearExceededLimit(rec);             // a tap counts the raw bytes
  EXPECT_EQ(rec.TotalLimit, 0u);
}

TEST_F(ClearLimit, UnsavableKeyShowsTheWarningAndKeepsTheMemoryCleared) {
  rec.DayLimit = 100;
  rec.DayCost = 100;
  ce::sim::ClearMessageBoxes();
  ce::sim::FailRegistryOpen(-1);
  ce::sim::FailRegistryCreate(-1);
  ClearExceededLimit(rec);
  ce::sim::FailRegistryOpen(0);
  ce::sim::FailRegistryCreate(0);
  EXPECT_EQ(rec.DayLimit, 0u);
  const auto& boxes = ce::sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Can't save new settings.");
  EXPECT_EQ(boxes[0].type, UINT(MB_ICONWARNING | MB_TOPMOST));
  EXPECT_EQ(StoredLimit(u"DayLimit"), -1);
}

}  // namespace
