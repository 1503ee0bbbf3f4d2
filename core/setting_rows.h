// The settings a user edits, one row each, and the ranges the dialogs keep
// them in. The item's settings store (core/settings.cpp) expands the rows
// into its load-and-save table, the command line (host/cli) into the table
// it lists, checks and writes with, so that a new setting is one row here.
//
//   ROW(name, storage, groups, field, night, zero, user, min, max, unit, meaning, choices, initial)
//
// name     the registry value name ("DayLimit"), matched without regard to case
// storage  how the item stores and loads it (core/settings.cpp's Kind)
// groups   the save groups that write it
// field    its field of MeterStateRecord
// night    read and written only while "night" is 1
// zero     a missing value loads as 0
// user     how the command line types it (cli::SettingKind)
// min/max  its range; for a text, max is its characters less the terminator
// unit, meaning   the command line's words for it
// choices  the names of a Colour or Choice setting by index (null: none)
// initial  what the item uses while the value is not stored, as the command
//          line shows it (null: its kind's own: off, 0, "" ...)
//
// Within each group the rows are in the item's save order, and "night"
// comes before the rows it governs.
#pragma once

#include <cstdint>

#include "core/extension_settings.h"
#include "core/meter_state.h"

/* The ranges the dialogs keep. */
constexpr int32_t kFontSizeMin = 10;  // the Settings dialog's font size edit
constexpr int32_t kFontSizeMax = 30;
constexpr int kCheckingFirst = 1;     // the Settings dialog's checking frequency box
constexpr int kCheckingLast = 31;
constexpr int kNightStartFirst = 12;  // the Tariff dialog's night hour boxes
constexpr int kNightStartLast = 24;
constexpr int kNightEndFirst = 0;
constexpr int kNightEndLast = 11;
constexpr int kTariffEditChars = 7;   // the Tariff dialog's price and size edits
constexpr int kTemplateEditChars = kTemplateChars - 1;  // the Custom view dialog's template edits
constexpr int64_t kMaxCents = 9999999;          // a price that fits a 7-character edit
constexpr int64_t kMaxBytes = 2147483647;       // a signed 32-bit byte count
constexpr int64_t kMaxLimitBytes = 4294967295;  // an unsigned 32-bit limit

#define NORVANE_SETTING_ROWS(ROW)                                                                                \
  ROW("DayLimit", Unsigned, kLimits | kLimitReset, DayLimit, false, false, Limit, 0, kMaxLimitBytes,             \
      "off/money/traffic", "limit of the day", nullptr, nullptr)                                                 \
  ROW("DayColor", LowByte, kLimits, DayColor, false, false, Colour, 0, 7, "palette",                             \
      "colour of the day limit bar", kColourNames, nullptr)                                                      \
  ROW("MonthLimit", Unsigned, kLimits | kLimitReset, MonthLimit, false, false, Limit, 0, kMaxLimitBytes,         \
      "off/money/traffic", "limit of the month", nullptr, nullptr)                                               \
  ROW("MonthColor", LowByte, kLimits, MonthColor, false, false, Colour, 0, 7, "palette",                         \
      "colour of the month limit bar", kColourNames, nullptr)                                                    \
  ROW("TotalLimit", Unsigned, kLimits | kLimitReset, TotalLimit, false, false, Limit, 0, kMaxLimitBytes,         \
      "off/money/traffic", "limit over all time", nullptr, nullptr)                                              \
  ROW("TotalColor", LowByte, kLimits, TotalColor, false, false, Colour, 0, 7, "palette",                         \
      "colour of the total limit bar", kColourNames, nullptr)                                                    \
  ROW("DrawLines", Flag, kLimits, DrawLines, false, false, Flag, 0, 1, "on/off", "draw the limit bars",          \
      kFlagNames, nullptr)                                                                                       \
  ROW("Disconnect", Flag, kLimits, Disconnect, false, false, Flag, 0, 1, "on/off",                               \
      "hang up when a limit is reached", kFlagNames, nullptr)                                                    \
  ROW("online1", Text, kCustomView, Online1, false, false, Text, 0, kTemplateEditChars, "template",              \
      "template online, alternate view", nullptr, nullptr)                                                       \
  ROW("online2", Text, kCustomView, Online2, false, false, Text, 0, kTemplateEditChars, "template",              \
      "template online, default view", nullptr, nullptr)                                                         \
  ROW("offline1", Text, kCustomView, Offline1, false, false, Text, 0, kTemplateEditChars, "template",            \
      "template offline, alternate view", nullptr, nullptr)                                                      \
  ROW("offline2", Text, kCustomView, Offline2, false, false, Text, 0, kTemplateEditChars, "template",            \
      "template offline, default view", nullptr, nullptr)                                                        \
  ROW("custom", Number, kCustomView, custom, false, false, Flag, 0, 1, "on/off",                                 \
      "show the templates instead of the built-in texts", kFlagNames, nullptr)                                   \
  ROW("pricein", Number, kTariff, pricein, false, false, Cents, 0, kMaxCents, "cents per block",                 \
      "day price of incoming traffic", nullptr, nullptr)                                                         \
  ROW("priceout", Number, kTariff, priceout, false, false, Cents, 0, kMaxCents, "cents per block",               \
      "day price of outgoing traffic; 0: incoming-only billing", nullptr, nullptr)                               \
  ROW("minsize", Number, kTariff, minsize, false, false, Size, 0, kMaxBytes, "bytes",                            \
      "session rounding unit; 0: off", nullptr, nullptr)                                                         \
  ROW("hourround", Number, kTariff, hourround, false, false, Size, 0, kMaxBytes, "bytes",                        \
      "hourly rounding unit; 0: off", nullptr, nullptr)                                                          \
  ROW("blocksize", Number, kTariff, blocksize, false, false, Size, 1, kMaxBytes, "bytes",                        \
      "size of a tariff block", nullptr, "1MB")                                                                  \
  ROW("night", Flag, kTariff, night, false, false, Flag, 0, 1, "on/off", "night tariff", kFlagNames, nullptr)    \
  ROW("nightpriceout", Number, kTariff, nightpriceout, true, false, Cents, 0, kMaxCents, "cents per block",      \
      "night price of outgoing traffic", nullptr, nullptr)                                                       \
  ROW("nightpricein", Number, kTariff, nightpricein, true, false, Cents, 0, kMaxCents, "cents per block",        \
      "night price of incoming traffic", nullptr, nullptr)                                                       \
  ROW("nightstart", Number, kTariff, nightstart, true, false, Number, kNightStartFirst, kNightStartLast, "hour", \
      "hour the night tariff begins (24: no evening part)", nullptr, nullptr)                                    \
  ROW("nightend", Number, kTariff, nightend, true, false, Number, kNightEndFirst, kNightEndLast, "hour",         \
      "hour the night tariff ends", nullptr, nullptr)                                                            \
  ROW("ital", Flag, kGeneral, ital, false, false, Flag, 0, 1, "on/off", "italic item font", kFlagNames, nullptr) \
  ROW("under", Flag, kGeneral, under, false, false, Flag, 0, 1, "on/off", "underlined item font", kFlagNames,    \
      nullptr)                                                                                                   \
  ROW("toch", Number, kGeneral, toch, false, false, Number, kCheckingFirst, kCheckingLast, "frequency",          \
      "checking frequency: a poll every (31 - toch) x 2 s idle, x 0.2 s in a session", nullptr, "15")            \
  ROW("action", Number, kGeneral, action, false, true, Choice, 0, 3, "choice",                                   \
      "what the action key does: none, connect, menu, view", kActionNames, nullptr)                              \
  ROW("prior", LowByte, kGeneral, prior, false, false, Choice, 0, 2, "choice",                                   \
      "priority of the item's connections: interactive, background, idle", kPriorityNames, nullptr)              \
  ROW("fstop", Number, kGeneral, fstop, false, false, Number, kFontSizeMin, kFontSizeMax, "pixels",              \
      "height of the item font", nullptr, "14")                                                                  \
  ROW("color", LowByte, kGeneral, color, false, false, Colour, 0, 7, "palette",                                  \
      "colour of the text and signal line", kColourNames, nullptr)                                               \
  ROW("noslon", Flag, kGeneral, noslon, false, false, Flag, 0, 1, "on/off",                                      \
      "no signal reading while a session is accounted", kFlagNames, nullptr)                                     \
  ROW("sigline", Flag, kGeneral, sigline, false, false, Flag, 0, 1, "on/off", "draw the signal-level line",      \
      kFlagNames, nullptr)                                                                                       \
  ROW("logpath", Text, kGeneral, logpath, false, false, Text, 0, kLogPathChars - 1, "phone path",                \
      "session log file, e.g. \\My Documents\\gprs.log; empty: no log", nullptr, nullptr)                        \
  ROW("connect", Text, kGeneral, connect, false, false, Text, 0, kConnectChars - 1, "text",                      \
      "the watched interface (phonebook entry)", nullptr, nullptr)                                               \
  ROW("currency", Text, kGeneral, currency, false, false, Text, 0, kCurrencyChars - 1, "text",                   \
      "currency label printed after costs", nullptr, nullptr)

// The settings beyond the phone's (core/extension_settings.h), loaded and
// kept in range by the item on their own: no save group writes them.
#define NORVANE_EXTENSION_ROWS(ROW)                                                                         \
  ROW("monthstart", Number, kNoGroup, monthstart, false, false, Number, 1, kLastMonthStart, "day of month", \
      "day the billing month begins (default 1)", nullptr, "1")                                             \
  ROW("warnat", Number, kNoGroup, warnat, false, false, Number, 0, kLastWarnAt, "percent",                  \
      "warn when this share of a limit is used; 0: off", nullptr, nullptr)                                  \
  ROW("notify", Flag, kNoGroup, notify, false, false, Flag, 0, 1, "on/off",                                 \
      "desktop notices of the limits (the warning share, a limit reached)", kFlagNames, nullptr)
