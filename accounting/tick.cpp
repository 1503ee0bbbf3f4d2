// The tick driver and the period rollover.
#include "accounting/tick.h"

#include "accounting/billing_cycle.h"
#include "accounting/poller.h"
#include "ce/time.h"
#include "ce/user.h"
#include "core/counters.h"
#include "core/meter_state.h"

UINT ItemTimerInterval(bool active) {
  int64_t base = active ? 200 : 2000;
  int64_t interval = (31 - int64_t(MeterState.toch)) * base;
  // A checking frequency of 31 or more would ask for 0 ms or less: the item
  // then ticks at its fastest pace instead of polling without pause.
  if (interval < kMinItemInterval) interval = kMinItemInterval;
  if (interval > int64_t(0x7FFFFFFF)) interval = 0x7FFFFFFF;
  return UINT(interval);
}

UINT CurrentItemTimerInterval() {
  return ItemTimerInterval(MeterState.Connected != 0 || MeterState.StatusMode != 0);
}

void RollPeriods(int32_t today) {
  PeriodRoll roll = PeriodsToRoll(today, MeterState.PeriodDate, MeterState.monthstart);
  if (!roll.day) return;
  MeterState.DayOut = 0;
  MeterState.DayIn = 0;
  MeterState.DayCost = 0;
  MeterState.DayDur = 0;
  if (!roll.month) return;
  MeterState.MonthOut = 0;
  MeterState.MonthIn = 0;
  MeterState.MonthCost = 0;
  MeterState.MonthDur = 0;
}

LRESULT OnTick(HWND window, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  if (MeterState.TickCount > 1000) MeterState.TickCount = 1;
  else MeterState.TickCount += 1;

  if (MeterState.TickCount % 5 == 0) {
    KillTimer(window, kItemTimer);
    SYSTEMTIME now;
    GetLocalTime(&now);
    RollPeriods(MakeDateCode(now));
    SaveCounters();
    SetTimer(window, kItemTimer, CurrentItemTimerInterval(), nullptr);
  }
  PollConnection(window);
  InvalidateRect(window, nullptr, FALSE);
  return 0;
}
