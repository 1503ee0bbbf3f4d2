// The state record's field list, once: every field of MeterStateRecord in
// declaration order, with how it reads (a number, a text, a time, the shell
// activation record). The scenario runner takes its names from here; the
// count below fails the build when a field is added to the record and not
// to the list.
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/meter_state.h"

// F(kind, name), kind one of NUM, TEXT, TIME, ACTIVATE, BYTES (a small array,
// read as name.0, name.1, ...).
#define NORVANE_METER_STATE_FIELDS(F)                                                                   \
  /* Settings */                                                                                       \
  F(NUM, fstop) F(NUM, toch) F(NUM, nightend) F(NUM, sigline) F(NUM, nightstart) F(NUM, DayColor)      \
  F(NUM, MonthColor) F(NUM, TotalColor) F(NUM, color) F(NUM, pricein) F(NUM, blocksize) F(NUM, action) \
  F(NUM, DrawLines) F(TEXT, connect) F(TEXT, Offline1) F(NUM, ital) F(TEXT, Offline2)                  \
  F(TEXT, currency) F(NUM, hourround) F(TEXT, Online2) F(NUM, MonthLimit) F(NUM, night)                \
  F(NUM, Disconnect) F(NUM, priceout) F(TEXT, Online1) F(NUM, custom) F(TEXT, logpath)                 \
  F(NUM, TotalLimit) F(NUM, under) F(NUM, nightpriceout) F(NUM, DayLimit) F(NUM, prior)                \
  F(NUM, noslon) F(NUM, nightpricein) F(NUM, minsize)                                                  \
  /* Counters */                                                                                       \
  F(NUM, PeriodDate) F(NUM, TotalCost) F(NUM, MonthCost) F(NUM, DayCost) F(NUM, DayIn) F(NUM, DayOut)  \
  F(NUM, DayDur) F(NUM, TotalIn) F(NUM, TotalOut) F(NUM, TotalDur) F(NUM, MonthIn) F(NUM, MonthOut)    \
  F(NUM, MonthDur)                                                                                     \
  /* Running session */                                                                                \
  F(NUM, HourMark) F(TIME, SessionStart) F(NUM, SessionDur) F(TEXT, SessionName) F(NUM, RoundSurplus)  \
  F(NUM, SessionIn) F(NUM, StatusMode) F(NUM, SessionCost) F(NUM, SessionOut) F(NUM, SessionSpeed)     \
  F(NUM, InSurplus) F(NUM, Connected)                                                                  \
  /* Running session past the phone's scale */                                                         \
  F(NUM, SessionIn64) F(NUM, SessionOut64) F(NUM, RoundSurplus64) F(NUM, InSurplus64)                  \
  F(NUM, SessionMs64) F(NUM, SessionConn)                                                              \
  /* Beyond the phone */                                                                               \
  F(NUM, monthstart) F(NUM, warnat) F(NUM, notify) F(BYTES, LimitTold)                                 \
  F(NUM, DayLimitMB) F(NUM, MonthLimitMB) F(NUM, TotalLimitMB)                                         \
  /* Interface state */                                                                                \
  F(NUM, AltView) F(NUM, MenuBar) F(ACTIVATE, ActivateInfo) F(NUM, SignalLevel) F(NUM, TickCount)      \
  F(NUM, TimerRunning) F(NUM, Selected)                                                                \
  /* Handles and platform values */                                                                    \
  F(NUM, Scale) F(NUM, IconOffline) F(NUM, IconAlarm) F(NUM, IconOnline) F(NUM, Instance)              \
  F(NUM, ConnectPending) F(NUM, ConnHandle)

namespace meter_state_fields {

// Counts an aggregate's fields: the most `{Any}` initializers it takes, one
// per field (braced, so that a text array takes one too).
struct Any {
  template <typename T>
    requires std::is_copy_constructible_v<T>
  operator T() const;
};

template <typename T, typename... A>
constexpr size_t CountFields() {
  if constexpr (requires { T{{A{}}..., {Any{}}}; }) return CountFields<T, A..., Any>();
  else return sizeof...(A);
}

#define NORVANE_COUNT_FIELD(kind, name) +1
constexpr size_t kListed = 0 NORVANE_METER_STATE_FIELDS(NORVANE_COUNT_FIELD);
#undef NORVANE_COUNT_FIELD
static_assert(CountFields<MeterStateRecord>() == kListed,
              "every field of MeterStateRecord belongs in NORVANE_METER_STATE_FIELDS");

}  // namespace meter_state_fields
