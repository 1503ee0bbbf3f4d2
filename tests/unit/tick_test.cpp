// The tick driver's pure rules: the timer interval and the period rollover.
#include <gtest/gtest.h>

#include "accounting/tick.h"
#include "core/meter_state.h"
#include "support/meter_state_reset.h"

namespace {

// Pins the rules that decide how often the item ticks and when the day and month counters start
// again. The tests write the inputs into the shared MeterState, call one rule and compare the
// result, with no window, timer or clock involved. Each case resets that record first, because a
// value left by an earlier case would change the next result.
TEST(TickRules, IntervalFollowsTheCheckingFrequency) {
  // The ordinary rows fit (31 - toch) * 2000 ms when idle and a tenth of that when active: toch 15
  // gives 16 * 2000 = 32000 and 3200.
  struct { int32_t toch; UINT idle, active; } cases[] = {
      {15, 32000, 3200}, {30, 2000, 200}, {1, 60000, 6000},
      {31, kMinItemInterval, kMinItemInterval},  // 0 ms would poll without pause
      {40, kMinItemInterval, kMinItemInterval},  // negative from a hand-edited registry
      {-2000000000, 0x7FFFFFFF, 0x7FFFFFFF}};    // never wraps
  for (auto c : cases) {
    ResetMeterState();
    MeterState.toch = c.toch;
    EXPECT_EQ(ItemTimerInterval(false), c.idle) << c.toch;
    EXPECT_EQ(ItemTimerInterval(true), c.active) << c.toch;
  }
}

TEST(TickRules, ActivePaceWhileASessionOrAStatusLineIsShown) {
  ResetMeterState();
  // 32000 is the idle interval of toch 15, so this also pins the value a reset leaves there.
  EXPECT_EQ(CurrentItemTimerInterval(), 32000u);
  MeterState.StatusMode = 1;
  EXPECT_EQ(CurrentItemTimerInterval(), 3200u);
  MeterState.StatusMode = 0;
  MeterState.Connected = 1;
  EXPECT_EQ(CurrentItemTimerInterval(), 3200u);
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
    MeterState.PeriodDate = c.period;
    MeterState.DayIn = MeterState.DayOut = MeterState.DayDur = MeterState.DayCost = 7;
    MeterState.MonthIn = MeterState.MonthOut = MeterState.MonthDur = MeterState.MonthCost = 8;
    MeterState.TotalIn = 9;
    // Only a later code rolls a period: 8103 to 8102 clears nothing. From 8103 to 9103 the day is
    // cleared but the month is kept.
    RollPeriods(c.today);
    EXPECT_EQ(MeterState.DayIn == 0 && MeterState.DayOut == 0 && MeterState.DayDur == 0 && MeterState.DayCost == 0,
              c.day);
    EXPECT_EQ(MeterState.MonthIn == 0 && MeterState.MonthOut == 0 && MeterState.MonthDur == 0 &&
                  MeterState.MonthCost == 0,
              c.month);
    EXPECT_EQ(MeterState.TotalIn, 9);
    // The rollover leaves the stored date alone, so calling it again with the same later day
    // clears the day again.
    EXPECT_EQ(MeterState.PeriodDate, c.period);
  }
}

}  // namespace
