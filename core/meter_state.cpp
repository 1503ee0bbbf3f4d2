// The one instance of the item's state record.
#include "core/meter_state.h"

// Exported from the item library (its one named data export): the scenario
// runner reads the record by this name.
__attribute__((visibility("default"))) MeterStateRecord MeterState;

int32_t MakeDateCode(const SYSTEMTIME& date) {
  return (int32_t(date.wYear) - 2000) * 1000 + int32_t(date.wMonth) * 50 + int32_t(date.wDay);
}
