// The item's API table, exported by ordinal kItemApiOrdinal.
#include "today/item_api.h"

#include "accounting/limits.h"
#include "ce/module.h"
#include "core/counters.h"
#include "core/settings.h"
#include "today/item.h"

namespace {

const MeterStateRecord* ItemRecord() { return &OwnedRecord(); }

constexpr ItemApi kItemApi = {
    sizeof(ItemApi),  kItemApiVersion,  ItemRecord,          LoadSettingsFrom,
    ReadCountersFrom, SessionSum,       KilobytesOf,         MoneyMeasure,
    PaintTrafficMeasure, IsMeasureAtLimit, HeldLimit,       SelectPrices,     LiveCost,
    ForecastInputOf,  ComputeForecast,  ForEachForecastFigure,
};

}  // namespace

// The library's one table; the same address for as long as it is loaded.
const ItemApi* GetItemApi() { return &kItemApi; }

static_assert(kItemApiOrdinal == 241, "the ordinal below is the API's");
CE_EXPORT_ORDINAL(241, GetItemApi);
