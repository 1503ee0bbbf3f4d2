// The chart's panels, bars and labels.
#include "host/chart/chart_layout.h"

#include <algorithm>
#include <cstdio>

namespace cli {
namespace {

constexpr Rgb kIn{0.20, 0.45, 0.80}, kOut{0.95, 0.55, 0.15}, kCost{0.25, 0.62, 0.30}, kLimit{0.85, 0.10, 0.10};
constexpr Rgb kInk{0.15, 0.15, 0.20}, kGrid{0.85, 0.86, 0.90}, kWhite{1, 1, 1};

struct Panel {
  double top, bottom, max;
  double Y(double value) const { return bottom - (bottom - top) * (value / max); }
};

// A horizontal line across the panels, `width` pixels thick, centred on y.
void Line(Canvas& c, double y, double width, Rgb colour) {
  c.Fill(kChartLeft, y - width / 2, kChartWidth - kChartRight, y + width / 2, colour);
}

void Axis(Canvas& c, const Panel& p, const std::string& title, const std::string& maxLabel) {
  for (int i = 0; i <= 4; ++i) Line(c, p.top + (p.bottom - p.top) * i / 4.0 + 0.5, 1, kGrid);
  c.Text(kChartLeft, p.top - 8, title, 12, kInk, false);
  c.Text(kChartLeft - 6, p.top + 4, maxLabel, 12, kInk, true);
  c.Text(kChartLeft - 6, p.bottom + 4, "0", 12, kInk, true);
}

void Bar(Canvas& c, Rgb colour, double x0, double x1, const Panel& p, double value) {
  if (value > 0) c.Fill(x0, p.Y(value), x1, p.bottom, colour);
}

// Dashes of 6 pixels, 4 apart, from the panels' left edge; 2 pixels thick.
void LimitLine(Canvas& c, const Panel& p, double value) {
  const double y = p.Y(value);
  for (double x = kChartLeft; x < kChartWidth - kChartRight; x += 10)
    c.Fill(x, y - 1, std::min(x + 6, double(kChartWidth - kChartRight)), y + 1, kLimit);
}

std::string Megabytes(double kb) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", kb / 1024);
  return text;
}

}  // namespace

void DrawChartOn(Canvas& c, const ChartData& d, std::string (*money)(int64_t cents)) {
  c.Fill(0, 0, kChartWidth, kChartHeight, kWhite);
  // The day limit compares with a day's bar only.
  const uint64_t limit = d.per == "day" ? d.dayLimit : 0;
  bool trafficLimit = limit >= 1048576, moneyLimit = limit > 0 && !trafficLimit;
  double maxKB = trafficLimit ? double(limit) / 1024.0 : 0, maxCents = moneyLimit ? double(limit) : 0;
  for (const ChartDay& day : d.days) {
    maxKB = std::max({maxKB, double(day.inKB), double(day.outKB)});
    maxCents = std::max(maxCents, double(day.cents));
  }
  Panel traffic{kTrafficTop, kTrafficBottom, std::max(maxKB * 1.1, 1.0)};
  Panel cost{kCostTop, kCostBottom, std::max(maxCents * 1.1, 1.0)};
  const char* dashed = " - dashed: the day limit";
  Axis(c, traffic, "Traffic per " + d.per + ": in (blue), out (orange)" + (trafficLimit ? dashed : ""),
       Megabytes(traffic.max));
  Axis(c, cost, "Cost per " + d.per + (d.currency.empty() ? std::string() : " (" + d.currency + ")") + (moneyLimit ? dashed : ""),
       money(int64_t(cost.max)));
  double slot = double(kChartWidth - kChartLeft - kChartRight) / double(std::max<size_t>(d.days.size(), 1));
  for (size_t i = 0; i < d.days.size(); ++i) {
    double x = kChartLeft + slot * double(i);
    Bar(c, kIn, x + slot * 0.15, x + slot * 0.50, traffic, double(d.days[i].inKB));
    Bar(c, kOut, x + slot * 0.50, x + slot * 0.85, traffic, double(d.days[i].outKB));
    Bar(c, kCost, x + slot * 0.25, x + slot * 0.75, cost, double(d.days[i].cents));
    if (!d.days[i].label.empty()) c.Text(x + slot * 0.15, kCostBottom + 16, d.days[i].label, 10, kInk, false);
  }
  c.Text(kChartWidth - kChartRight, kCostBottom + 34, d.range, 11, kInk, true);
  if (trafficLimit) LimitLine(c, traffic, double(limit) / 1024.0);
  if (moneyLimit) LimitLine(c, cost, double(limit));
}

}  // namespace cli
