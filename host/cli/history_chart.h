// The chart's figures from the history: the last 48 hours, the last N days
// or the last 12 months, every interval with a slot (empty ones too).
#pragma once

#include <ctime>
#include <string>

#include "host/cli/chart.h"
#include "host/history/period.h"

namespace cli {

// `count` intervals of `g` (Hour, Day or Month) ending with the one that
// holds `end` (local time), and the settings' day limit. False with a
// reason; *missing when the folder has no history yet.
bool HistoryChartData(const std::string& root, history::Granularity g, int count, std::time_t end, ChartData* data,
                      std::string* error, bool* missing, uint64_t* dayLimit);

}  // namespace cli
