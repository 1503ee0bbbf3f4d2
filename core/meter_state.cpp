// The day code of the state record's PeriodDate.
#include "core/meter_state.h"

int32_t MakeDateCode(const SYSTEMTIME& date) {
  return (int32_t(date.wYear) - 2000) * 1000 + int32_t(date.wMonth) * 50 + int32_t(date.wDay);
}
