// Loading the settings beyond the phone's: "monthstart", "warnat", "notify"
// and the large limits; storing the large limits.
#include "core/extension_settings.h"

#include "ce/registry.h"
#include "core/meter_state.h"
#include "core/settings.h"

namespace {

// A 4-byte value as a signed number; false when missing or larger (the stored
// type is ignored, a shorter value is zero-extended, as for every setting).
bool QuerySigned(const SettingValues* values, LPCWSTR name, int32_t* value) {
  BYTE bytes[4] = {};
  DWORD size = sizeof bytes;
  if (!values || values->query(values->context, name, bytes, &size) != ERROR_SUCCESS) return false;
  *value = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
  return true;
}

}  // namespace

int32_t NormalMonthStart(int64_t stored) {
  return stored >= 1 && stored <= kLastMonthStart ? int32_t(stored) : kDefaultMonthStart;
}

int32_t NormalWarnAt(int64_t stored) { return stored >= 1 && stored <= kLastWarnAt ? int32_t(stored) : 0; }

void LoadExtensionSettings(MeterStateRecord& rec, const SettingValues* values) {
  int32_t v = 0;
  rec.monthstart = QuerySigned(values, kMonthStartValue, &v) ? NormalMonthStart(v) : kDefaultMonthStart;
  rec.warnat = QuerySigned(values, kWarnAtValue, &v) ? NormalWarnAt(v) : 0;
  rec.notify = QuerySigned(values, kNotifyValue, &v) && v > 0 ? 1 : 0;
  uint32_t* large[3] = {&rec.DayLimitMB, &rec.MonthLimitMB, &rec.TotalLimitMB};
  for (int i = 0; i < 3; ++i) *large[i] = QuerySigned(values, kLargeLimitValues[i], &v) ? uint32_t(v) : 0;
}

bool SaveLargeLimits(const MeterStateRecord& rec, HKEY key) {
  const uint32_t large[3] = {rec.DayLimitMB, rec.MonthLimitMB, rec.TotalLimitMB};
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    if (large[i] == 0) {
      LONG rc = RegDeleteValueW(key, kLargeLimitValues[i]);
      ok = ok && (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND);
      continue;
    }
    DWORD value = large[i];
    ok = ok && RegSetValueExW(key, kLargeLimitValues[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                              sizeof value) == ERROR_SUCCESS;
  }
  return ok;
}
