// The item's API for the programs that load it: the rules a host runs on
// records of its own (a record filled from the device's settings and counter
// file, a session of its own) and the loaded item's own record, read only.
// A host finds the table by ordinal kItemApiOrdinal in the loaded library's
// ordinal table, as it finds the item entry; nothing is found by name, and
// no host links the item's code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "accounting/forecast.h"
#include "accounting/tariff.h"
#include "ce/types.h"
#include "core/meter_state.h"
#include "core/settings.h"

// The ordinal of GetItemApi, beside the item entry's 240.
constexpr WORD kItemApiOrdinal = 241;
// Raised whenever a member is added, removed or changes its meaning.
constexpr uint32_t kItemApiVersion = 3;

struct ItemApi {
  uint32_t size;     // sizeof(ItemApi) as the library was built
  uint32_t version;  // kItemApiVersion as the library was built

  /* The loaded item's own record (its window's), for reading on the
     user-interface thread. */
  const MeterStateRecord* (*ItemRecord)();

  /* A device folder's settings and counters into a host's record, from
     what a reader of the folder found: no device is booted, nothing is
     written. */
  // Every setting of the settings key's values (null: no settings key).
  void (*LoadSettingsFrom)(MeterStateRecord& rec, const SettingValues* values);
  // The counter file's bytes; false when a value in them is no number.
  bool (*ReadCountersFrom)(MeterStateRecord& rec, const char* bytes, size_t size);

  /* Figures of a record, by the rules the item shows them with */
  // The running session's byte sum of the chosen SessionTerm terms.
  int64_t (*SessionSum)(const MeterStateRecord& rec, unsigned terms);
  // Kilobytes of a byte figure as the counters hold them.
  int32_t (*KilobytesOf)(int64_t bytes);
  // A period's money and traffic measures against its limit.
  int64_t (*MoneyMeasure)(const MeterStateRecord& rec, int32_t periodCost);
  int64_t (*PaintTrafficMeasure)(const MeterStateRecord& rec, int32_t periodIn, int32_t periodOut);
  bool (*IsMeasureAtLimit)(int64_t measure, uint64_t limit);
  // The limit a period is held to: its registry value, or its large limit
  // (MiB) in bytes while that value is the marker.
  uint64_t (*HeldLimit)(uint32_t limit, uint32_t largeMB);
  // The prices of a session that started at `hour`, and its live cost.
  TariffPrices (*SelectPrices)(const MeterStateRecord& rec, int32_t hour);
  int64_t (*LiveCost)(const MeterStateRecord& rec, const TariffPrices& prices);
  // The forecast of a record on the local day `now`.
  ForecastInput (*ForecastInputOf)(const MeterStateRecord& rec, const SYSTEMTIME& now);
  Forecast (*ComputeForecast)(const ForecastInput& input);
  void (*ForEachForecastFigure)(const Forecast& forecast,
                                const std::function<void(const char* name, int64_t value)>& visit);
};

// The function at kItemApiOrdinal: the library's one table. A host calls
// it through the ordinal; the unit tests, which link the item's code, call
// it by name.
using PFNGETITEMAPI = const ItemApi* (*)();
const ItemApi* GetItemApi();
