// A chart of the last hours, days or months, drawn by the chart library
// (loaded only here) into a PNG or an SVG file: traffic in and out
// per slot (upper panel), cost per slot (lower panel), and the day limit as a
// dashed line in the panel of its kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct ChartDay {
  std::string label;  // "MM-DD"; empty: no label under this day
  int64_t inKB = 0, outKB = 0, cents = 0;
};

struct ChartData {
  std::vector<ChartDay> days;  // oldest first
  std::string currency;
  std::string range;           // "YYYY-MM-DD to YYYY-MM-DD", under the labels
  uint64_t dayLimit = 0;       // the limit held (HeldLimit); 0: none
  std::string per = "day";     // what a slot is: "hour", "day" or "month"
};

// Geometry, in pixels of the PNG. Day i's slot begins at
// kChartLeft + i x slot, slot = (kChartWidth - kChartLeft - kChartRight) / days;
// its incoming bar covers 15%..50% of the slot, its outgoing bar 50%..85%,
// its cost bar 25%..75%; bars grow up from the panel's bottom.
constexpr int kChartWidth = 800;
constexpr int kChartHeight = 480;
constexpr int kChartLeft = 80;
constexpr int kChartRight = 20;
constexpr int kTrafficTop = 40, kTrafficBottom = 270;
constexpr int kCostTop = 310, kCostBottom = 440;

// Writes the chart; the file's name ends in ".png" or ".svg". False with a
// reason (the chart library cannot be loaded, no font for a PNG's text, ...).
bool DrawChart(const ChartData& data, const std::string& path, std::string* error);

}  // namespace cli
