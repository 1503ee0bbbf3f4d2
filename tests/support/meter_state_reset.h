// The record the tests work on, and putting it back to the values it has
// when the library loads, so that every test starts from a fresh record.
#pragma once

#include "core/meter_state.h"
#include "today/item.h"

// The one record the item owns: a rule a test calls directly and the item
// window a test drives by messages work on the same record.
inline MeterStateRecord& rec = OwnedRecord();

void ResetMeterState();
