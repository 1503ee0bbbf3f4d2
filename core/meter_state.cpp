// The one instance of the item's state record.
#include "core/meter_state.h"

MeterStateRecord MeterState;

int32_t MakeDateCode(const SYSTEMTIME& date) {
  return (int32_t(date.wYear) - 2000) * 1000 + int32_t(date.wMonth) * 50 + int32_t(date.wDay);
}
