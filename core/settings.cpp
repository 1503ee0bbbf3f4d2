// The settings store: one table (kSettings) of the 47 values of the settings
// key: each value's name, how it is stored, its field of the record and the
// save groups that write it. LoadSettings reads every row into the record;
// each save group writes its rows back through one open-or-create routine.
// Value names are matched by the registry without regard to case.
#include "core/settings.h"

#include <cstddef>
#include <cstring>

#include "ce/msgbox.h"
#include "ce/registry.h"
#include "core/counters.h"
#include "core/extension_settings.h"
#include "core/meter_state.h"
#include "core/setting_rows.h"

namespace {

constexpr DWORD kDwordBytes = 4;

// How a value is stored and loaded.
enum class Kind {
  Number,    // int32 as stored; saved as a DWORD; a missing value keeps the field
  Unsigned,  // uint32 as stored; the same
  Flag,      // int32: 1 when the stored value, as signed, is above 0; missing loads 0
  LowByte,   // int8 from the low byte; saved with the upper three bytes zero
  Text,      // the whole WCHAR field, as UTF-16LE
};

// The save groups, as a set: a row may be written by more than one.
enum Group : unsigned {
  kNoGroup = 0,  // read only: the counter values the system never writes
  kLimits = 1,
  kCustomView = 2,
  kTariff = 4,
  kGeneral = 8,
  kLimitReset = 16,
};

struct Setting {
  LPCWSTR name;
  Kind kind;
  unsigned groups;
  size_t offset;  // of the field in MeterStateRecord
  size_t size;    // of the field, bytes
  bool nightOnly = false;     // read and written only while "night" is 1
  bool zeroWhenMissing = false;
};

#define NORVANE_SETTING(name, kind, groups, field, ...) \
  Setting { name, Kind::kind, groups, offsetof(MeterStateRecord, field), sizeof(MeterStateRecord::field), __VA_ARGS__ }

// The settings a user edits (core/setting_rows.h, in save order within each
// group), then the counter values.
const Setting kSettings[] = {
#define NORVANE_ITEM_ROW(name, storage, groups, field, night, zero, ...) \
  NORVANE_SETTING(u"" name, storage, groups, field, night, zero),
    NORVANE_SETTING_ROWS(NORVANE_ITEM_ROW)
#undef NORVANE_ITEM_ROW

    NORVANE_SETTING(u"DayDur", Number, kNoGroup, DayDur),
    NORVANE_SETTING(u"DayIn", Number, kNoGroup, DayIn),
    NORVANE_SETTING(u"DayOut", Number, kNoGroup, DayOut),
    NORVANE_SETTING(u"DayCost", Number, kNoGroup, DayCost),
    NORVANE_SETTING(u"TotalDur", Number, kNoGroup, TotalDur),
    NORVANE_SETTING(u"TotalIn", Number, kNoGroup, TotalIn),
    NORVANE_SETTING(u"TotalOut", Number, kNoGroup, TotalOut),
    NORVANE_SETTING(u"TotalCost", Number, kNoGroup, TotalCost),
    NORVANE_SETTING(u"MonthCost", Number, kNoGroup, MonthCost),
    NORVANE_SETTING(u"MonthDur", Number, kNoGroup, MonthDur),
    NORVANE_SETTING(u"MonthIn", Number, kNoGroup, MonthIn),
    NORVANE_SETTING(u"MonthOut", Number, kNoGroup, MonthOut),
};
#undef NORVANE_SETTING
static_assert(std::size(kSettings) == 47);

void* FieldOf(MeterStateRecord& s, const Setting& row) { return reinterpret_cast<BYTE*>(&s) + row.offset; }
const void* FieldOf(const MeterStateRecord& s, const Setting& row) {
  return reinterpret_cast<const BYTE*>(&s) + row.offset;
}

// ---- Reading -------------------------------------------------------------

// Reads a 4-byte value. The stored type is ignored; a value of more than 4
// bytes is treated as missing, a shorter one is taken zero-extended.
bool QueryDword(const SettingValues& values, LPCWSTR name, uint32_t* value) {
  BYTE bytes[kDwordBytes] = {};
  DWORD size = sizeof bytes;
  if (values.query(values.context, name, bytes, &size) != ERROR_SUCCESS) return false;
  *value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  return true;
}

// A text field: at most the field's size is read; a larger value is treated
// as missing. A shorter value replaces the field and the rest is zeroed. The
// last character is always the terminator, whatever the value held, so the
// field is a terminated text for every later reader.
void ReadText(const SettingValues& values, LPCWSTR name, WCHAR* field, size_t bytes) {
  WCHAR buffer[kTemplateChars] = {};
  static_assert(sizeof buffer >= sizeof(MeterStateRecord::Online1));
  DWORD size = DWORD(bytes);
  if (values.query(values.context, name, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) return;
  buffer[bytes / sizeof(WCHAR) - 1] = 0;
  std::memcpy(field, buffer, bytes);
}

void ReadSetting(const SettingValues& key, const Setting& row, MeterStateRecord& s) {
  void* field = FieldOf(s, row);
  uint32_t v = 0;
  switch (row.kind) {
    case Kind::Number:
    case Kind::Unsigned:
      if (row.zeroWhenMissing) std::memset(field, 0, sizeof v);
      if (QueryDword(key, row.name, &v)) std::memcpy(field, &v, sizeof v);
      return;
    case Kind::Flag: {
      QueryDword(key, row.name, &v);  // v stays 0 when the value is missing
      int32_t flag = int32_t(v) > 0 ? 1 : 0;
      std::memcpy(field, &flag, sizeof flag);
      return;
    }
    case Kind::LowByte:
      if (QueryDword(key, row.name, &v)) *static_cast<int8_t*>(field) = int8_t(uint8_t(v & 0xFFu));
      return;
    case Kind::Text: ReadText(key, row.name, static_cast<WCHAR*>(field), row.size); return;
  }
}

void NormaliseBlockSize(MeterStateRecord& rec) {
  if (rec.blocksize == 0) rec.blocksize = kDefaultBlockSize;
}

// The open settings key as a view of its values.
LONG QueryKey(const void* key, LPCWSTR name, BYTE* data, DWORD* size) {
  DWORD type = 0;
  return RegQueryValueExW(*static_cast<const HKEY*>(key), name, nullptr, &type, data, size);
}

// ---- Writing -------------------------------------------------------------

// Collects the outcome of one group's writes, so that a failure shows one
// message per key however many values failed.
struct GroupWriter {
  HKEY key;
  bool failed = false;

  void Dword(LPCWSTR name, uint32_t value) {
    BYTE bytes[kDwordBytes] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    if (RegSetValueExW(key, name, 0, REG_DWORD, bytes, sizeof bytes) != ERROR_SUCCESS) failed = true;
  }
  // The whole field: characters, terminator and the rest, as UTF-16LE.
  void Text(LPCWSTR name, const WCHAR* field, size_t chars) {
    BYTE bytes[kTemplateChars * 2];
    for (size_t i = 0; i < chars; ++i) {
      bytes[2 * i] = BYTE(field[i] & 0xFFu);
      bytes[2 * i + 1] = BYTE(field[i] >> 8);
    }
    if (RegSetValueExW(key, name, 0, REG_BINARY, bytes, DWORD(chars * 2)) != ERROR_SUCCESS) failed = true;
  }
  void Setting(const ::Setting& row, const MeterStateRecord& s) {
    const void* field = FieldOf(s, row);
    uint32_t v = 0;
    switch (row.kind) {
      case Kind::Number:
      case Kind::Unsigned:
      case Kind::Flag: std::memcpy(&v, field, sizeof v); return Dword(row.name, v);
      // A one-byte field in the low byte; the upper three bytes are zero.
      case Kind::LowByte: return Dword(row.name, uint32_t(*static_cast<const uint8_t*>(field)));
      case Kind::Text: return Text(row.name, static_cast<const WCHAR*>(field), row.size / sizeof(WCHAR));
    }
  }
};

void ShowSaveFailed() { MessageBoxW(0, kSaveFailedText, nullptr, MB_ICONWARNING | MB_TOPMOST); }

// Open-or-create: opens the key with full access, else creates it
// (non-volatile, read and write, empty class). When both fail, or when a
// value cannot be written, the user is told once; nothing is retried.
template <typename Write>
void SaveGroup(HKEY root, LPCWSTR path, Write write) {
  HKEY key = 0;
  if (RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    WCHAR emptyClass[1] = {0};
    DWORD disposition = 0;
    if (RegCreateKeyExW(root, path, 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                        &disposition) != ERROR_SUCCESS) {
      ShowSaveFailed();
      return;
    }
  }
  GroupWriter writer{key};
  write(writer);
  // The platform may keep the group's values until the key is closed and
  // write them then: a failed close is a failed write.
  if (RegCloseKey(key) != ERROR_SUCCESS) writer.failed = true;
  if (writer.failed) ShowSaveFailed();
}

// Writes the rows of `group` from the record, in table order.
void WriteRows(const MeterStateRecord& s, GroupWriter& w, unsigned group) {
  for (const auto& row : kSettings)
    if ((row.groups & group) && (!row.nightOnly || s.night == 1)) w.Setting(row, s);
}

void SaveRows(const MeterStateRecord& rec, unsigned group) {
  SaveGroup(HKEY_CURRENT_USER, kSettingsKey, [&](GroupWriter& w) { WriteRows(rec, w, group); });
}

}  // namespace

void LoadSettingsFrom(MeterStateRecord& s, const SettingValues* values) {
  const bool keepCounters = s.Connected == 1;
  if (!values) {
    NormaliseBlockSize(s);
    LoadExtensionSettings(s, nullptr);
    return;
  }
  for (const auto& row : kSettings) {
    if (row.groups == kNoGroup && keepCounters) continue;
    if (row.nightOnly && s.night != 1) continue;
    ReadSetting(*values, row, s);
  }
  LoadExtensionSettings(s, values);

  if (s.toch <= 0) s.toch = kDefaultToch;
  NormaliseBlockSize(s);
  if (s.nightstart == 0 && s.nightend == 0) {
    s.nightpriceout = s.priceout;
    s.nightpricein = s.pricein;
  }
}

void LoadSettings(MeterStateRecord& s) {
  // A running session's share is already in the backup file; reloading the
  // counters now would count it again when the session closes.
  const bool keepCounters = s.Connected == 1;
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) {
    LoadSettingsFrom(s, nullptr);
  } else {
    const SettingValues values{&key, QueryKey};
    LoadSettingsFrom(s, &values);
    RegCloseKey(key);
  }
  // Even without the key the stored totals come from the backup file, or
  // the next save would overwrite them with the zeros of a fresh record.
  if (!keepCounters) ReadCounters(s);
}

void SaveLimitSettings(const MeterStateRecord& rec) {
  SaveGroup(HKEY_CURRENT_USER, kSettingsKey, [&](GroupWriter& w) {
    WriteRows(rec, w, kLimits);
    if (!SaveLargeLimits(rec, w.key)) w.failed = true;  // after the phone's values
  });
}
void SaveCustomViewSettings(const MeterStateRecord& rec) { SaveRows(rec, kCustomView); }
void SaveTariffSettings(MeterStateRecord& s) {
  SaveGroup(HKEY_CURRENT_USER, kSettingsKey, [&](GroupWriter& w) {
    if (s.night == 1) FixNightWindow(&s.nightstart, &s.nightend);  // only once the key is open
    WriteRows(s, w, kTariff);
  });
}

bool FixNightWindow(int32_t* start, int32_t* end) {
  if (*end >= 0 && *start >= 1) return false;
  *end = 0;
  *start = 24;
  return true;
}

void SaveGeneralSettings(const MeterStateRecord& rec) {
  SaveRows(rec, kGeneral);
  SaveGroup(HKEY_LOCAL_MACHINE, kTodayItemKey,
            [&](GroupWriter& w) { w.Dword(u"Selectability", rec.action != 0 ? 2u : 0u); });
}

void SaveLimitReset(const MeterStateRecord& rec) { SaveRows(rec, kLimitReset); }
