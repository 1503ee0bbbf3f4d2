// The tick driver's pure rules: the timer interval and the period rollover.
#include <gtest/gtest.h>

#include "accounting/tick.h"
#include "core/meter_state.h"
#include "support/meter_state_reset.h"

namespace {

TEST(TickRules, IntervalFollowsTheCheckingFrequency) {
  struct { int32_t toch; UINT idle, active; } cases[] = {
      {15, 32000, 3200}, {30, 2000, 200}, {1, 60000, 6000},
      {31, kMinItemInterval, kMinItemInterval},  // 0 ms would poll without pause
      {40, kMinItemInterval, kMinItemInterval},  // negative from a hand-edited registry
      {-2000000000, 0x7FFFFFFF, 0x7FFFFFFF}};    // never wraps
  for (auto c : cases) {
    ResetMeterState();
    rec.toch = c.toch;
    EXPECT_EQ(ItemTimerInterval(rec, false), c.idle) << c.toch;
    EXPECT_EQ(ItemTimerInterval(rec, true), c.active) << c.toch;
  }
}

TEST(TickRules, ActivePaceWhileASessionOrAStatusLineIsShown) {
  ResetMeterState();
  EXPECT_EQ(CurrentItemTimerInterval(rec), 32000u);
  rec.StatusMode = 1;
  EXPECT_EQ(CurrentItemTimerInterval(rec), 3200u);
  rec.StatusMode = 0;
  rec.Connected = 1;
  EXPECT_EQ(CurrentItemTimerInterval(rec), 3200u);
}

TEST(TickRules, PeriodRollover) {
  struct { const char* name; int32_t period, today; bool day, month; } cases[] = {
      {"same day", 8103, 8103, false, false},
      {"next day", 8103, 8104, true, false},
      {"next month", 8103, 8151, true, true},
      {"same month a year later", 8103, 9103, true, false},
      {"clock set back", 8103, 8102, false, false},
      {"no session ever closed", 0, 8103, true, true},
      {"extreme codes do not overflow", -2147483647 - 1, 2147483647, true, true},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    ResetMeterState();
    rec.PeriodDate = c.period;
    rec.DayIn = rec.DayOut = rec.DayDur = rec.DayCost = 7;
    rec.MonthIn = rec.MonthOut = rec.MonthDur = rec.MonthCost = 8;
    rec.TotalIn = 9;
    RollPeriods(rec, c.today);
    EXPECT_EQ(rec.DayIn == 0 && rec.DayOut == 0 && rec.DayDur == 0 && rec.DayCost == 0,
              c.day);
    EXPECT_EQ(rec.MonthIn == 0 && rec.MonthOut == 0 && rec.MonthDur == 0 &&
                  rec.MonthCost == 0,
              c.month);
    EXPECT_EQ(rec.TotalIn, 9);
    EXPECT_EQ(rec.PeriodDate, c.period);
  }
}

}  // namespace
