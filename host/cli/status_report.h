// What `norvane status` reports of one device folder, gathered before any
// output form is chosen: the figures, the running session, the limits, the
// billing settings and the forecast. Shared by `status` and `serve`.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "accounting/forecast.h"
#include "host/cli/forecast_output.h"
#include "host/figures/figures.h"
#include "host/figures/session_file.h"

namespace cli {

// What status reports, gathered before any output form is chosen, so that
// a further section joins all three forms in one place.
struct StatusReport {
  figures::Figures figures;
  bool session = false;          // norvane-today's session file was read
  figures::SessionFile sessionFile;
  std::string saveProblem;       // the running meter's note: its counter saves fail
  int32_t monthStart = 1, warnAt = 0;
  std::string date;              // the forecast's day, "YYYY-MM-DD"
  Forecast forecast;
  ForecastFigures forecastFigures;  // listed while the item is loaded
  int32_t sessionInKB = 0, sessionOutKB = 0;
};

// Reads the folder `root` read-only; the forecast is for `asked` (year 0:
// this machine's local day). False with a reason.
bool GatherReport(const std::string& root, const CalendarDay& asked, StatusReport* report, std::string* error);
// The document `norvane status --json` prints of one connection.
nlohmann::json ReportJson(const StatusReport& r);

}  // namespace cli
