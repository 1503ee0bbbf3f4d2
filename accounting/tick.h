// The tick driver: every tick of the item timer polls the connection and
// asks for a repaint; every fifth tick also rolls the day and month over,
// saves the counters and re-arms the timer at the pace of the current state.
// Around every paint it holds the timer, and after it acts on the limits and
// re-arms the timer, so every paint restarts the countdown.
#pragma once

#include <cstdint>

#include "ce/types.h"

struct MeterStateRecord;

constexpr UINT kItemTimer = 1;
constexpr UINT kMinItemInterval = 100;

// The item timer's interval: (31 - toch) x 200 ms while `active`, else
// (31 - toch) x 2000 ms, never below kMinItemInterval.
UINT ItemTimerInterval(const MeterStateRecord& rec, bool active);
// The interval for the current state: active while a session is accounted or
// a status line is shown.
UINT CurrentItemTimerInterval(const MeterStateRecord& rec);

// Starts a new day (and a new month when the billing month moved on; with
// "monthstart" 1 the calendar month) when the day `today` (a DateCode) is
// later than PeriodDate.
void RollPeriods(MeterStateRecord& rec, int32_t today);
// Handles one timer message of the item window. Returns 0.
LRESULT OnTick(MeterStateRecord& rec, HWND window, WPARAM wParam, LPARAM lParam);

/* The timer around each paint of the item window. Painting itself only
   paints; the driver keeps the pace and acts on what the painted state
   shows, in this order: */
// Before painting: no tick runs while the item paints.
void HoldTicksForPaint(HWND window);
// Once the picture is on the screen: the limits' shares told (bubbles), a
// reached limit (`exceeded`, as the paint showed it) hung up when the user
// chose so, and the next tick armed one full interval after this paint.
void AfterPaint(MeterStateRecord& rec, HWND window, bool exceeded);
