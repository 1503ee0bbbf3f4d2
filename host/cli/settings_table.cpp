// The table of settings. The ranges are the dialogs': the font size edit
// keeps 10..30, the checking frequency box offers 1..31, the night hour
// boxes 12..24 and 0..11, price edits take 7 characters, text edits their
// field's size less the terminator.
#include "host/cli/settings_table.h"

#include <strings.h>

#include <iterator>

namespace cli {
namespace {

using K = SettingKind;

const char* const kColours[] = {"System", "Black", "Red", "Green", "Blue", "Yellow", "Gray", "White"};
const char* const kActions[] = {"none", "connect", "menu", "view"};
const char* const kPriorities[] = {"interactive", "background", "idle"};
const char* const kFlags[] = {"off", "on"};

constexpr int64_t kMaxCents = 9999999;         // a 7-character price edit
constexpr int64_t kMaxBytes = 2147483647;      // a signed 32-bit byte count
constexpr int64_t kMaxLimitBytes = 4294967295; // an unsigned 32-bit limit

const Setting kSettings[] = {
    {"connect", K::Text, 0, 29, "text", "the watched interface (phonebook entry)"},
    {"currency", K::Text, 0, 5, "text", "currency label printed after costs"},
    {"logpath", K::Text, 0, 59, "phone path", "session log file, e.g. \\My Documents\\gprs.log; empty: no log"},
    {"pricein", K::Cents, 0, kMaxCents, "cents per block", "day price of incoming traffic"},
    {"priceout", K::Cents, 0, kMaxCents, "cents per block", "day price of outgoing traffic; 0: incoming-only billing"},
    {"blocksize", K::Size, 1, kMaxBytes, "bytes", "size of a tariff block"},
    {"minsize", K::Size, 0, kMaxBytes, "bytes", "session rounding unit; 0: off"},
    {"hourround", K::Size, 0, kMaxBytes, "bytes", "hourly rounding unit; 0: off"},
    {"night", K::Flag, 0, 1, "on/off", "night tariff", kFlags},
    {"nightpricein", K::Cents, 0, kMaxCents, "cents per block", "night price of incoming traffic"},
    {"nightpriceout", K::Cents, 0, kMaxCents, "cents per block", "night price of outgoing traffic"},
    {"nightstart", K::Number, 12, 24, "hour", "hour the night tariff begins (24: no evening part)"},
    {"nightend", K::Number, 0, 11, "hour", "hour the night tariff ends"},
    {"DayLimit", K::Limit, 0, kMaxLimitBytes, "off/money/traffic", "limit of the day"},
    {"MonthLimit", K::Limit, 0, kMaxLimitBytes, "off/money/traffic", "limit of the month"},
    {"TotalLimit", K::Limit, 0, kMaxLimitBytes, "off/money/traffic", "limit over all time"},
    {"DayColor", K::Colour, 0, 7, "palette", "colour of the day limit bar", kColours},
    {"MonthColor", K::Colour, 0, 7, "palette", "colour of the month limit bar", kColours},
    {"TotalColor", K::Colour, 0, 7, "palette", "colour of the total limit bar", kColours},
    {"DrawLines", K::Flag, 0, 1, "on/off", "draw the limit bars", kFlags},
    {"Disconnect", K::Flag, 0, 1, "on/off", "hang up when a limit is reached", kFlags},
    {"monthstart", K::Number, 1, 28, "day of month", "day the billing month begins (default 1)"},
    {"warnat", K::Number, 0, 99, "percent", "warn when this share of a limit is used; 0: off"},
    {"notify", K::Flag, 0, 1, "on/off", "desktop notices of the limits (the warning share, a limit reached)", kFlags},
    {"toch", K::Number, 1, 31, "frequency",
     "checking frequency: a poll every (31 - toch) x 2 s idle, x 0.2 s in a session"},
    {"action", K::Choice, 0, 3, "choice", "what the action key does: none, connect, menu, view", kActions},
    {"prior", K::Choice, 0, 2, "choice", "priority of the item's connections: interactive, background, idle",
     kPriorities},
    {"fstop", K::Number, 10, 30, "pixels", "height of the item font"},
    {"color", K::Colour, 0, 7, "palette", "colour of the text and signal line", kColours},
    {"ital", K::Flag, 0, 1, "on/off", "italic item font", kFlags},
    {"under", K::Flag, 0, 1, "on/off", "underlined item font", kFlags},
    {"sigline", K::Flag, 0, 1, "on/off", "draw the signal-level line", kFlags},
    {"noslon", K::Flag, 0, 1, "on/off", "no signal reading while a session is accounted", kFlags},
    {"custom", K::Flag, 0, 1, "on/off", "show the templates instead of the built-in texts", kFlags},
    {"online1", K::Text, 0, 99, "template", "template online, alternate view"},
    {"online2", K::Text, 0, 99, "template", "template online, default view"},
    {"offline1", K::Text, 0, 99, "template", "template offline, alternate view"},
    {"offline2", K::Text, 0, 99, "template", "template offline, default view"},
    {"history5min", K::Number, 0, 36525, "days", "how long the history keeps 5-minute rows; 0: for ever"},
    {"historyhours", K::Number, 0, 36525, "days", "how long the history keeps hour rows; 0: for ever"},
    {"historydays", K::Number, 0, 36525, "days", "how long the history keeps day rows; 0: for ever"},
    {"historymonths", K::Number, 0, 1200, "months", "how long the history keeps month rows; 0: for ever"},
    {"historyyears", K::Number, 0, 100, "years", "how long the history keeps year rows; 0: for ever"},
};

}  // namespace

std::span<const Setting> AllSettings() { return kSettings; }

const Setting* FindSetting(std::string_view name) {
  for (const Setting& s : kSettings) {
    std::string_view n = s.name;
    if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0) return &s;
  }
  return nullptr;
}


const char* InitialValue(const Setting& s) {
  static const struct {
    const char* name;
    const char* value;
  } kInitial[] = {{"fstop", "14"}, {"toch", "15"}, {"blocksize", "1MB"}, {"monthstart", "1"},
                  {"history5min", "7"}, {"historyhours", "90"}, {"historydays", "3653"}};
  for (const auto& i : kInitial)
    if (strcasecmp(i.name, s.name) == 0) return i.value;
  switch (s.kind) {
    case SettingKind::Flag: return "off";
    case SettingKind::Limit: return "off";
    case SettingKind::Cents: return "0.00";
    case SettingKind::Colour: return "System";
    case SettingKind::Choice: return s.choices[0];
    case SettingKind::Text: return "\"\"";
    default: return "0";
  }
}

}  // namespace cli
