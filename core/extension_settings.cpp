// Loading the settings beyond the phone's: "monthstart", "warnat", "notify".
#include "core/extension_settings.h"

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
}
