// The chart's layout: where its panels, bars, labels and the day limit go
// (the geometry in host/cli/chart.h), drawn on any canvas.
#pragma once

#include "host/chart/canvas.h"
#include "host/cli/chart.h"

namespace cli {

// Draws the whole chart, white background first. `money` prints an amount
// as the tables do.
void DrawChartOn(Canvas& canvas, const ChartData& data, std::string (*money)(int64_t cents));

}  // namespace cli
