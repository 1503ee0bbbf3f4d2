// norvane status [--json | --prometheus] [--date DAY]: the watched
// interface, whether a session runs (with its figures while norvane-today
// accounts one), the period figures, the limits, the billing cycle day, the
// warning share and the forecast; of one connection, or of every one when
// none is named and there are several.
#include <chrono>
#include <cstdio>

#include "host/cli/commands.h"
#include "host/cli/forecast_output.h"
#include "host/cli/log_reader.h"
#include "host/cli/status_all.h"
#include "host/cli/status_report.h"
#include "host/common/connections.h"
#include "host/figures/figures.h"
#include "host/figures/prometheus.h"
#include "host/figures/waybar.h"

namespace cli {
namespace {

struct StatusOptions {
  bool json = false;
  bool prometheus = false;
  std::string date;  // the forecast's day; empty: today
};

void PrintText(const StatusReport& r) {
  const figures::Figures& f = r.figures;
  std::printf("Interface: %s (%s)\n", f.interface.empty() ? "none set" : f.interface.c_str(),
              f.running ? "session running" : "no session");
  if (!r.saveProblem.empty())
    std::printf("Warning: %s (the figures below are those of the last save that landed)\n", r.saveProblem.c_str());
  if (r.session)
    std::printf("Session since %s, figures as of %s\n", r.sessionFile.start.c_str(), r.sessionFile.saved.c_str());
  std::printf("%s\n", figures::FiguresSummary(f).c_str());
  if (f.running) std::printf("(day, month and total include the running session as of its last save)\n");
  std::printf("%s\n", BillingSettingsText(r.monthStart, r.warnAt).c_str());
  std::printf("Forecast for %s:\n%s\n", r.date.c_str(), ForecastText(r.forecast, f.currency).c_str());
}

// A day of the calendar from 1 to 9999 (the command line does not link the
// item's own check).
bool IsDay(const CalendarDay& d) {
  namespace chr = std::chrono;
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return false;
  return chr::year_month_day(chr::year(d.year), chr::month(unsigned(d.month)), chr::day(unsigned(d.day))).ok();
}

// The day --date names; year 0 without --date; false for no such day.
bool AskedDay(const StatusOptions& o, CalendarDay* day) {
  *day = CalendarDay{0, 0, 0};
  if (o.date.empty()) return true;
  int number = 0;
  if (!ParseDay(o.date, &number)) return false;
  *day = CalendarDay{number / 10000, number / 100 % 100, number % 100};
  return IsDay(*day) && day->year >= 2000;
}

// Without -c and with more than one connection: all of them at once.
int RunStatusOfEvery(const Globals& g, const StatusOptions& o, const CalendarDay& asked,
                     const std::vector<std::string>& names) {
  StatusForm form = o.json ? StatusForm::kJson : o.prometheus ? StatusForm::kPrometheus : StatusForm::kText;
  auto read = [&](const std::string& root, const std::string& name, FolderStatus* out, std::string* error) {
    StatusReport report;
    if (!GatherReport(root, asked, &report, error)) return false;
    report.figures.connection = name;
    out->figures = report.figures;
    out->json = ReportJson(report);
    return true;
  };
  return PrintEveryConnection(g.data, names, form, read);
}

int RunStatus(const Globals& g, const StatusOptions& o) {
  StatusReport report;
  CalendarDay asked;
  if (!AskedDay(o, &asked))
    return UsageError("--date needs a day from 2000-01-01 as YYYY-MM-DD, not \"" + o.date + "\"");
  if (NoFolderNamed(g)) {
    std::vector<std::string> names = today::ListConnections(g.data);
    if (names.size() > 1) return RunStatusOfEvery(g, o, asked, names);
  }
  std::string error;
  if (!GatherReport(g.root, asked, &report, &error)) return Fail(error);
  report.figures.connection = g.connection.empty() ? today::ConnectionNameOf(g.root) : g.connection;
  if (o.json) {
    std::printf("%s\n", ReportJson(report).dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  } else if (o.prometheus) {
    std::fputs(figures::PrometheusText(report.figures).c_str(), stdout);
  } else {
    PrintText(report);
  }
  return 0;
}

}  // namespace

void AddStatusCommand(CLI::App& app, const Globals& globals, Action* run) {
  auto options = std::make_shared<StatusOptions>();
  CLI::App* cmd = app.add_subcommand("status", "the figures: session, day, month, total, the limits and the forecast");
  auto* json = cmd->add_flag("--json", options->json, "as a JSON document");
  cmd->add_flag("--prometheus", options->prometheus, "in the Prometheus text format")->excludes(json);
  cmd->add_option("--date", options->date, "the day the forecast is worked out for (default today)")
      ->type_name("YYYY-MM-DD");
  cmd->callback([=, &globals] { *run = [=, &globals] { return RunStatus(globals, *options); }; });
}

}  // namespace cli
