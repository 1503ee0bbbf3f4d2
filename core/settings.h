// The settings store: the item's settings in the registry of the current
// user, loaded whole by LoadSettings and written in five groups, each by the
// dialog or operation that edits those values.
#pragma once

#include <cstdint>

#include "ce/types.h"

struct MeterStateRecord;

// HKEY_CURRENT_USER: the settings and the twelve counter values (read only).
inline constexpr const WCHAR* kSettingsKey = u"SOFTWARE\\Norvane";
// The value under it that names the watched phonebook entry (the whole
// the record's connect field, kConnectChars UTF-16 units).
inline constexpr const WCHAR* kConnectValueName = u"connect";
// HKEY_LOCAL_MACHINE: the Today item key, whose "Selectability" the host reads.
inline constexpr const WCHAR* kTodayItemKey = u"SOFTWARE\\Microsoft\\Today\\Items\\Norvane";
// The one message a failed save shows (no owner, no caption, warning, topmost).
inline constexpr const WCHAR* kSaveFailedText = u"Can't save new settings.";

// A read-only view of the settings key's values by name (matched without
// regard to case): the booted device's registry, or a hive a host parsed
// from the device folder. `query` answers as RegQueryValueExW does:
// ERROR_SUCCESS with the value's bytes (at most *size, *size set to the
// value's), ERROR_MORE_DATA for a larger value, an error for a missing one.
struct SettingValues {
  const void* context;
  LONG (*query)(const void* context, LPCWSTR name, BYTE* data, DWORD* size);
};

// Reads every setting of `values` into the record and normalises "toch",
// "blocksize" and the night prices; null `values` stands for a missing
// settings key, where only the block size is normalised. The counter file
// is not read. Counter values are skipped while `Connected` is 1, as below.
void LoadSettingsFrom(MeterStateRecord& rec, const SettingValues* values);

// Reads every setting into the record, normalises "toch", "blocksize" and the
// night prices, then reads the counter backup file. Without the settings key
// only the block size is normalised, and the backup file is still read. While
// a session is accounted (`Connected` 1) the counters in memory are kept:
// neither the registry's counter values nor the backup file are read, so the
// share of the running session that the file holds is not counted twice at
// the close.
void LoadSettings(MeterStateRecord& rec);

// The save groups. Each opens the settings key (creating it when missing),
// writes its values from the record as they stand, in a fixed order, and
// closes the key; when the key cannot be opened, created or written it shows
// kSaveFailedText once and goes on.
void SaveLimitSettings(const MeterStateRecord& rec);       // Limits dialog, OK
void SaveCustomViewSettings(const MeterStateRecord& rec);  // Custom view dialog, OK
// Tariff dialog, OK. With the night tariff on, a night window without a
// chosen hour is made 24 to 0 (FixNightWindow) once the key has opened, in
// the record and in the values written; a save that cannot open the key
// changes nothing.
void SaveTariffSettings(MeterStateRecord& rec);

// A night window without a chosen hour (end below 0 or start below 1) is
// made start 24, end 0. True when it was changed.
bool FixNightWindow(int32_t* start, int32_t* end);
// Settings dialog, OK: the settings key, then "Selectability" under the
// Today item key; each key that fails shows its own message.
void SaveGeneralSettings(const MeterStateRecord& rec);
void SaveLimitReset(const MeterStateRecord& rec);          // after a tap on the alarm end of the item
