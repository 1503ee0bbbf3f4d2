// Resets the item's own record by constructing a fresh one in its place.
// The record holds atomics and so cannot be assigned; it is trivially
// destructible, so ending its lifetime and constructing anew is sound.
#include "support/meter_state_reset.h"

#include <new>
#include <type_traits>

#include "core/counter_file_guard.h"
#include "core/meter_state.h"

static_assert(std::is_trivially_destructible_v<MeterStateRecord>);

void ResetMeterState() {
  rec.~MeterStateRecord();
  new (&rec) MeterStateRecord();
  ReleaseCounterFile();  // the counter file's hold goes with the record
}
