// The chart library (libnorvane_chart.so): the chart's drawing (its own
// rectangles, FreeType's glyphs, libpng), in a library of its own that
// `norvane chart` loads when it draws, so the other commands never map it.
// One table, got by name once the library is loaded.
#pragma once

#include <cstdint>
#include <string>

#include "host/cli/chart.h"

namespace cli {

// What the library needs of the program that loads it.
struct ChartHostCalls {
  std::string (*formatMoney)(int64_t cents);  // an amount as the tables print it
};

struct ChartCalls {
  // The chart as the bytes of a PNG (png) or an SVG file; false with a
  // reason. Keeps nothing afterwards.
  bool (*render)(const ChartData& data, bool png, std::string* bytes, std::string* error);
};

// The library's file name and its one exported symbol: a function that takes
// the host's calls and answers the library's table.
constexpr const char* kChartLibrary = "libnorvane_chart.so";
constexpr const char* kChartCallsSymbol = "norvane_chart_calls";
using ChartEntry = const ChartCalls* (*)(const ChartHostCalls* host);

}  // namespace cli
