// The figures as a JSON document (`norvane status --json`).
#pragma once

#include <nlohmann/json.hpp>

#include "host/figures/figures.h"

namespace figures {

// {"connection", "interface", "running", "currency", "period_date", "session" (null when
// unknown), "day", "month", "total": {in_kb, out_kb, seconds, cents, cost},
// "limits": {"day"|"month"|"total": null or {kind, unit, limit, used,
// fraction, reached}}}. Money limits and uses are in cents, traffic ones in
// bytes ("unit" says which).
nlohmann::json FiguresJson(const Figures& f);

}  // namespace figures
