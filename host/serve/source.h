// What the web page shows, as the server asks for it: the status of every
// connection, one connection's history over a window, its sessions. The
// command line fills it from the device folders; tests make one up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/serve/svg_chart.h"

namespace serve {

enum class Period { kHours, kDays, kMonths };

// One connection's history over the page's window of `period`.
struct HistoryView {
  nlohmann::json doc;           // the API's document
  std::vector<ChartBar> bars;   // the chart's bars, oldest first
  std::string title;            // the chart's title
};

// Where the figures come from. Each call may run on any worker; the
// caller's functions serialise themselves if they must.
struct Source {
  // Every connection's status document, an array.
  std::function<nlohmann::json()> status;
  // False when there is no such connection (*error says so).
  std::function<bool(const std::string& connection, Period period, HistoryView* view, std::string* error)> history;
  // The session list document; false when there is no such connection.
  std::function<bool(const std::string& connection, nlohmann::json* doc, std::string* error)> sessions;
};

// "hours", "days", "months" as a period; false for anything else.
bool ParsePeriod(const std::string& text, Period* period);

}  // namespace serve
