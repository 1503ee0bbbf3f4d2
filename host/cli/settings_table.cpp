// The table of settings: the item's rows (core/setting_rows.h), with the
// ranges its dialogs keep, as the command line types and checks them.
#include "host/cli/settings_table.h"

#include <strings.h>

#include <iterator>

#include "core/setting_rows.h"

namespace cli {
namespace {

using K = SettingKind;

const char* const kColourNames[] = {"System", "Black", "Red", "Green", "Blue", "Yellow", "Gray", "White"};
const char* const kActionNames[] = {"none", "connect", "menu", "view"};
const char* const kPriorityNames[] = {"interactive", "background", "idle"};
const char* const kFlagNames[] = {"off", "on"};

// The item's rows, its additions, then the history's, which the metering
// host reads (the item does not).
#define NORVANE_CLI_ROW(name, storage, groups, field, night, zero, user, min, max, unit, meaning, choices, initial) \
  {name, K::user, min, max, unit, meaning, choices, initial},
const Setting kSettings[] = {
    NORVANE_SETTING_ROWS(NORVANE_CLI_ROW) NORVANE_EXTENSION_ROWS(NORVANE_CLI_ROW)
    {"history5min", K::Number, 0, 36525, "days", "how long the history keeps 5-minute rows; 0: for ever", nullptr, "7"},
    {"historyhours", K::Number, 0, 36525, "days", "how long the history keeps hour rows; 0: for ever", nullptr, "90"},
    {"historydays", K::Number, 0, 36525, "days", "how long the history keeps day rows; 0: for ever", nullptr, "3653"},
    {"historymonths", K::Number, 0, 1200, "months", "how long the history keeps month rows; 0: for ever"},
    {"historyyears", K::Number, 0, 100, "years", "how long the history keeps year rows; 0: for ever"},
};
#undef NORVANE_CLI_ROW

}  // namespace

// The span points at the static table, so it and pointers to its entries stay valid while the
// program runs.
std::span<const Setting> AllSettings() { return kSettings; }

// Letter case is ignored, so "daylimit" finds "DayLimit". An unknown name gives nullptr, which the
// caller must test.
const Setting* FindSetting(std::string_view name) {
  for (const Setting& s : kSettings) {
    std::string_view n = s.name;
    // The lengths are compared first: a string_view need not end in a zero, and "night" must not
    // match "nightstart".
    if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0) return &s;
  }
  return nullptr;
}

const char* InitialValue(const Setting& s) {
  if (s.initial) return s.initial;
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
