// Test helper: puts the one MeterState back to the values it has when the
// library is loaded, so that tests do not see each other's figures.
#pragma once

#include <new>

#include "core/meter_state.h"

// The record holds atomics and cannot be assigned, so it is rebuilt in place.
inline void ResetMeterState() {
  MeterState.~MeterStateRecord();
  new (&MeterState) MeterStateRecord();
}
