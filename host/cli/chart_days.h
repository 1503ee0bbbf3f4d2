// The days a chart shows, from the session log: each day's figures and
// which days carry a label under the bars.
#pragma once

#include <chrono>

#include "host/cli/chart.h"
#include "host/cli/log_reader.h"

namespace cli {

// The `days` days ending with `end`, oldest first, with the log's figures.
// At most about ten days are labelled ("MM-DD"), evenly spaced and always
// including `end`; the data's range names the first and last day with
// their years.
ChartData ChartDays(const LogContents& log, std::chrono::year_month_day end, int days);

}  // namespace cli
