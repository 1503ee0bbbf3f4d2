// The item's state record: settings, period counters, the running session,
// interface state and the handles the library holds. Every rule of the item
// takes the record it works on as its first parameter (MeterStateRecord&,
// const where it only reads), so a rule can run on any record. The item
// owns one, in its window's code (today/item.h, OwnedRecord): the window and
// dialog procedures hand that one to the rules they call, and the connect
// worker gets it as its thread parameter. A host computes on records of its
// own through the item's API (today/item_api.h), which also shows it the
// item's own record, read only; no record is found by name.
#pragma once

#include <atomic>
#include <cstdint>

#include "ce/shell.h"
#include "ce/types.h"

// Capacities of the text fields, terminator included.
constexpr int kConnectChars = 30;
constexpr int kTemplateChars = 100;
constexpr int kCurrencyChars = 6;
constexpr int kLogPathChars = 60;
constexpr int kSessionNameChars = 100;

// Limit encoding: 0 off, 1..kTrafficLimitMin-1 cents, from kTrafficLimitMin bytes.
constexpr uint32_t kTrafficLimitMin = 1048576;
// A limit of this value (the phone's largest traffic limit) gives way to the
// large limit of the same period (DayLimitMB, ...) when that is set.
constexpr uint32_t kLargeLimitMarker = 0xFFFFFFFF;
constexpr int32_t kDefaultBlockSize = 1048576;
constexpr int32_t kDefaultToch = 15;
constexpr int32_t kDefaultFstop = 14;

struct MeterStateRecord {
  /* Settings (registry; written by the settings load and the dialogs) */
  int32_t fstop = kDefaultFstop;     // item font height, pixels; dialog keeps it 10..30
  int32_t toch = kDefaultToch;       // checking frequency 1..31; timer = (31 - toch) x base
  int32_t nightend = 0;              // hour 0..11 at which the night tariff ends
  int32_t sigline = 0;               // flag: draw the signal-level line
  int32_t nightstart = 0;            // hour 12..24 at which the night tariff begins
  int8_t DayColor = 0;               // palette index 0..7 of the day bar
  int8_t MonthColor = 0;             // palette index of the month bar
  int8_t TotalColor = 0;             // palette index of the total bar
  int8_t color = 0;                  // palette index of the text and signal line
  int32_t pricein = 0;               // day price of incoming traffic, cents per block
  int32_t blocksize = 0;             // bytes per tariff block; never 0 when a cost is computed
  int32_t action = 0;                // action key: 0 none, 1 connect, 2 menu, 3 change view
  int32_t DrawLines = 0;             // flag: draw the limit bars
  WCHAR connect[kConnectChars] = {};     // watched phonebook entry
  WCHAR Offline1[kTemplateChars] = {};   // template: offline, alternate view
  int32_t ital = 0;                  // flag: italic item font
  WCHAR Offline2[kTemplateChars] = {};   // template: offline, default view
  WCHAR currency[kCurrencyChars] = {};   // currency label, at most 5 characters
  int32_t hourround = 0;             // hourly rounding unit, bytes; <= 0 off
  WCHAR Online2[kTemplateChars] = {};    // template: online, default view
  uint32_t MonthLimit = 0;           // limit of the month (encoding above)
  int32_t night = 0;                 // flag: night tariff on
  int32_t Disconnect = 0;            // flag: hang up when a limit is exceeded
  int32_t priceout = 0;              // day price of outgoing traffic, cents per block; <= 0 none
  WCHAR Online1[kTemplateChars] = {};    // template: online, alternate view
  int32_t custom = 0;                // flag: show the user templates
  WCHAR logpath[kLogPathChars] = {};     // session log path
  uint32_t TotalLimit = 0;           // limit over all time
  int32_t under = 0;                 // flag: underlined item font
  int32_t nightpriceout = 0;         // night price of outgoing traffic, cents per block
  uint32_t DayLimit = 0;             // limit of the day
  int8_t prior = 0;                  // connection priority: 0 interactive, 1 background, 2 idle
  int32_t noslon = 0;                // flag: no signal reading while a session is accounted
  int32_t nightpricein = 0;          // night price of incoming traffic, cents per block
  int32_t minsize = 0;               // session rounding unit, bytes; <= 0 off

  /* Counters (counter backup file; closed sessions only) */
  int32_t PeriodDate = 0;            // DateCode of the start day of the last closed session
  int32_t TotalCost = 0;             // cents
  int32_t MonthCost = 0;             // cents
  int32_t DayCost = 0;               // cents
  int32_t DayIn = 0;                 // KB received today
  int32_t DayOut = 0;                // KB sent today
  int32_t DayDur = 0;                // seconds today
  int32_t TotalIn = 0;               // KB received in total
  int32_t TotalOut = 0;              // KB sent in total
  int32_t TotalDur = 0;              // seconds in total
  int32_t MonthIn = 0;               // KB received this month
  int32_t MonthOut = 0;              // KB sent this month
  int32_t MonthDur = 0;              // seconds this month

  /* Running session (poller and session close) */
  int32_t HourMark = 0;              // next hourly step once SessionDur > HourMark x 3600 s
  SYSTEMTIME SessionStart = {};      // local time of the session's first connected poll
  int32_t SessionDur = 0;            // seconds, as reported by the service
  WCHAR SessionName[kSessionNameChars] = {};  // entry name, or the status line
  int32_t RoundSurplus = 0;          // bytes added by rounding with an outgoing price
  int32_t SessionIn = 0;             // bytes received; after the close, the rounded total
  int32_t StatusMode = 0;            // flag: the status line is shown instead of the figures
  int64_t SessionCost = 0;           // cents so far; after the close, the final cost
  int32_t SessionOut = 0;            // bytes sent; after the close, the rounded total
  uint32_t SessionSpeed = 0;         // link speed, bits per second
  int32_t InSurplus = 0;             // bytes added to incoming traffic without an outgoing price
  int32_t Connected = 0;             // flag: a session is being accounted

  /* Running session past the phone's scale (poller, tariff, session close).
     The 32-bit fields above wrap as the phone's do: the byte counts past
     2 GiB, the service's duration past 49.7 days. These hold the true
     figures. Each byte figure equals its 32-bit field modulo 2^32 while it
     is kept up (see IsSessionTracked, core/counters.h); a 32-bit field
     written elsewhere ("Clear stat.", a hand-set state) breaks that, and
     the 32-bit fields then stand alone until the next poll takes the
     service's figures again. */
  int64_t SessionIn64 = 0;           // bytes received; after the close, the rounded total
  int64_t SessionOut64 = 0;          // bytes sent; after the close, the rounded total
  int64_t RoundSurplus64 = 0;        // bytes added by rounding with an outgoing price
  int64_t InSurplus64 = 0;           // bytes added by rounding without an outgoing price
  uint64_t SessionMs64 = 0;          // connection time, ms; SessionDur is its whole seconds;
                                     // its low 32 bits are dwConnectDuration of the last poll
  HANDLE SessionConn = 0;            // the connection whose statistics the figures follow

  /* Beyond the phone (settings load; limit notices). The defaults keep the
     item as the phone's: the month from the 1st, no warning share, no notices. */
  int32_t monthstart = 1;            // day 1..28 on which the month counters roll over
  int32_t warnat = 0;                // percent 1..99 of a limit that is told once; 0 off
  int32_t notify = 0;                // flag: limit notices are sent
  uint8_t LimitTold[3] = {};         // day, month, total: notices told (limit_warning.h)
  uint32_t DayLimitMB = 0;           // traffic limits in MiB beyond the phone's 4 GiB, held
  uint32_t MonthLimitMB = 0;         // only while the period's limit is kLargeLimitMarker;
  uint32_t TotalLimitMB = 0;         // 0: none (the phone's limit alone)

  /* Interface state (item window, taps, dialogs) */
  int32_t AltView = 0;               // flag: the alternate view is shown
  HWND MenuBar = 0;                  // menu bar of the open dialog
  SHACTIVATEINFO ActivateInfo = {};  // shell activation record shared by the dialogs
  int32_t SignalLevel = 0;           // last radio signal level, percent 0..100
  uint32_t TickCount = 0;            // item timer ticks 1..1001; 0 before the first
  uint8_t TimerRunning = 0;          // flag: the item timer is armed
  int32_t Selected = 0;              // flag: the item holds the Today selection

  /* Handles and platform values (library entry, connection control) */
  int32_t Scale = 0;                 // pixel scale: 2 on screens wider than 320 pixels, else 1
  HICON IconOffline = 0;             // icon 128
  HICON IconAlarm = 0;               // icon 114
  HICON IconOnline = 0;              // icon 129
  HINSTANCE Instance = 0;            // the library's own module
  // Shared with the connect worker: its thread id while it runs, 1000 when it
  // saw the connection come up, 0 when it failed or after any poll.
  std::atomic<int32_t> ConnectPending{0};
  // Connection-manager handle of the item's own request; taken with an
  // exchange so that no request is released twice.
  std::atomic<HANDLE> ConnHandle{0};
};

// DateCode: (year - 2000) x 1000 + month x 50 + day; later days, larger codes.
int32_t MakeDateCode(const SYSTEMTIME& date);
