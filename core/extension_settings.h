// Settings beyond the phone's, kept under the same settings key: the billing
// cycle day "monthstart", the warning share "warnat", the limit notices
// "notify" and the large traffic limits "DayLimitMB", "MonthLimitMB",
// "TotalLimitMB". Each defaults to the item's own behaviour, so a registry
// without them changes nothing.
#pragma once

#include <cstdint>

#include "ce/types.h"

struct MeterStateRecord;
struct SettingValues;

inline constexpr const WCHAR* kMonthStartValue = u"monthstart";
inline constexpr const WCHAR* kWarnAtValue = u"warnat";
inline constexpr const WCHAR* kNotifyValue = u"notify";
// MiB, counted only while the period's own limit is kLargeLimitMarker.
inline constexpr const WCHAR* kLargeLimitValues[3] = {u"DayLimitMB", u"MonthLimitMB", u"TotalLimitMB"};
constexpr int32_t kDefaultMonthStart = 1;
constexpr int32_t kLastMonthStart = 28;
constexpr int32_t kLastWarnAt = 99;

// "monthstart" as the item uses it: 1 to 28; anything else is 1.
int32_t NormalMonthStart(int64_t stored);

// "warnat" as the item uses it: 1 to 99 percent; anything else is 0 (off).
int32_t NormalWarnAt(int64_t stored);

// Reads "monthstart", "warnat" and "notify" (REG_DWORD, taken as signed
// 32-bit numbers; "notify" a flag, on above 0) and the three large limits
// (unsigned) from the settings key's values into the record. A missing
// value, one of more than 4 bytes or one out of range loads as its default
// (1, 0, off, 0); so does everything when `values` is null (no settings key).
void LoadExtensionSettings(MeterStateRecord& rec, const SettingValues* values);
// Stores the three large limits in the open settings key: a set one as its
// REG_DWORD, one of 0 by removing the value. False when a write failed.
bool SaveLargeLimits(const MeterStateRecord& rec, HKEY key);
