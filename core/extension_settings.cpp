// Loading the settings beyond the phone's: "monthstart", "warnat", "notify".
#include "core/extension_settings.h"

#include "ce/registry.h"
#include "core/meter_state.h"

namespace {

// A 4-byte value as a signed number; false when missing or larger (the stored
// type is ignored, a shorter value is zero-extended, as for every setting).
bool QuerySigned(HKEY key, LPCWSTR name, int32_t* value) {
  BYTE bytes[4] = {};
  DWORD size = sizeof bytes;
  DWORD type = 0;
  if (!key || RegQueryValueExW(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS) return false;
  *value = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
  return true;
}

}  // namespace

int32_t NormalMonthStart(int64_t stored) {
  return stored >= 1 && stored <= kLastMonthStart ? int32_t(stored) : kDefaultMonthStart;
}

int32_t NormalWarnAt(int64_t stored) { return stored >= 1 && stored <= kLastWarnAt ? int32_t(stored) : 0; }

void LoadExtensionSettings(MeterStateRecord& rec, HKEY key) {
  int32_t v = 0;
  rec.monthstart = QuerySigned(key, kMonthStartValue, &v) ? NormalMonthStart(v) : kDefaultMonthStart;
  rec.warnat = QuerySigned(key, kWarnAtValue, &v) ? NormalWarnAt(v) : 0;
  rec.notify = QuerySigned(key, kNotifyValue, &v) && v > 0 ? 1 : 0;
}
