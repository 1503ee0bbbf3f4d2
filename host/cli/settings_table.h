// Every setting of the settings key that `norvane config` edits: its
// registry name, how its value is typed and checked (as the dialogs check
// them), its unit and its meaning.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace cli {

enum class SettingKind {
  Flag,    // on / off
  Number,  // a whole number within [min, max]
  Cents,   // money: cents, or currency units as "2.00"
  Size,    // bytes, or "100kB" / "1MB" / "1GB"
  Limit,   // off, money (cents or "2.00") below 1 MiB worth of cents, or a traffic size of 1MB and more
  Colour,  // a palette name or index
  Choice,  // a name from `choices` (its index is stored) or the index
  Text,    // UTF-16 text of at most max characters, the whole field stored
};

struct Setting {
  const char* name;     // as the item writes it
  SettingKind kind;
  int64_t min, max;     // the range; for a text, max is its characters
  const char* unit;
  const char* meaning;
  const char* const* choices = nullptr;  // Choice: the names by index
  const char* initial = nullptr;         // the item's value while none is stored; null: the kind's
};

std::span<const Setting> AllSettings();
// The setting of that name, matched without regard to case, or null.
const Setting* FindSetting(std::string_view name);
// What the item uses while the setting is not stored, as `config list`
// shows it: "14", "off", "" ...
const char* InitialValue(const Setting& s);

}  // namespace cli
