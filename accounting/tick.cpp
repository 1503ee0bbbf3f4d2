// The tick driver and the period rollover.
#include "accounting/tick.h"

#include "accounting/billing_cycle.h"
#include "accounting/limit_warning.h"
#include "accounting/poller.h"
#include "ce/time.h"
#include "ce/user.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "connection/control.h"

UINT ItemTimerInterval(const MeterStateRecord& rec, bool active) {
  int64_t base = active ? 200 : 2000;
  int64_t interval = (31 - int64_t(rec.toch)) * base;
  // A checking frequency of 31 or more would ask for 0 ms or less: the item
  // then ticks at its fastest pace instead of polling without pause.
  if (interval < kMinItemInterval) interval = kMinItemInterval;
  if (interval > int64_t(0x7FFFFFFF)) interval = 0x7FFFFFFF;
  return UINT(interval);
}

UINT CurrentItemTimerInterval(const MeterStateRecord& rec) {
  return ItemTimerInterval(rec, rec.Connected != 0 || rec.StatusMode != 0);
}

void RollPeriods(MeterStateRecord& rec, int32_t today) {
  PeriodRoll roll = PeriodsToRoll(today, rec.PeriodDate, rec.monthstart);
  if (!roll.day) return;
  rec.DayOut = 0;
  rec.DayIn = 0;
  rec.DayCost = 0;
  rec.DayDur = 0;
  if (!roll.month) return;
  rec.MonthOut = 0;
  rec.MonthIn = 0;
  rec.MonthCost = 0;
  rec.MonthDur = 0;
}

LRESULT OnTick(MeterStateRecord& rec, HWND window, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  if (rec.TickCount > 1000) rec.TickCount = 1;
  else rec.TickCount += 1;

  if (rec.TickCount % 5 == 0) {
    KillTimer(window, kItemTimer);
    SYSTEMTIME now;
    GetLocalTime(&now);
    RollPeriods(rec, MakeDateCode(now));
    SaveCounters(rec);
    SetTimer(window, kItemTimer, CurrentItemTimerInterval(rec), nullptr);
  }
  PollConnection(rec, window);
  InvalidateRect(window, nullptr, FALSE);
  return 0;
}

void HoldTicksForPaint(HWND window) { KillTimer(window, kItemTimer); }

void AfterPaint(MeterStateRecord& rec, HWND window, bool exceeded) {
  NotifyLimitShares(rec, window);
  if (exceeded && rec.Disconnect) HangUp(rec);
  SetTimer(window, kItemTimer, CurrentItemTimerInterval(rec), nullptr);
}
