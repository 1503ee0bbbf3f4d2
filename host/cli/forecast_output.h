// The forecast in `norvane status`: the billing month's estimate at its end
// and each limit's daily allowance, as text and as JSON, with the billing
// cycle day and the warning share it goes with.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "accounting/forecast.h"
#include "today/item_api.h"

namespace cli {

// The forecast's figures by name, as the item lists them (`api`).
using ForecastFigures = std::vector<std::pair<std::string, int64_t>>;
ForecastFigures ListForecastFigures(const ItemApi& api, const Forecast& f);

// The figures as nested objects by their names ("limit.day.per_day" is
// ["limit"]["day"]["per_day"]): the period's first and last days as
// "YYYY-MM-DD", the flags as booleans, the rest as numbers.
nlohmann::json ForecastJson(const Forecast& f, const ForecastFigures& figures);

// Lines for the terminal: the billing month, the estimate, an allowance per
// set limit. Money with `currency`, traffic in MB.
std::string ForecastText(const Forecast& f, const std::string& currency);

// "Billing month from the 14th" / "Warning at 80% of a limit" (or "off").
std::string BillingSettingsText(int32_t monthStart, int32_t warnAt);

}  // namespace cli
