// norvane status [--json | --prometheus] [--date DAY]: the watched
// interface, whether a session runs (with its figures while norvane-today
// accounts one), the period figures, the limits, the billing cycle day, the
// warning share and the forecast; of one connection, or of every one when
// none is named and there are several.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "accounting/forecast.h"
#include "core/meter_state.h"
#include "host/cli/commands.h"
#include "host/cli/device_folder.h"
#include "host/cli/forecast_output.h"
#include "host/cli/log_reader.h"
#include "host/cli/session_probe.h"
#include "host/cli/status_all.h"
#include "host/common/connections.h"
#include "host/figures/figures.h"
#include "host/figures/figures_json.h"
#include "host/figures/history_periods.h"
#include "host/figures/prometheus.h"
#include "host/figures/session_file.h"
#include "host/figures/waybar.h"
#include "host/common/pid_file.h"

namespace cli {
namespace {

struct StatusOptions {
  bool json = false;
  bool prometheus = false;
  std::string date;  // the forecast's day; empty: today
};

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

// The running session from norvane-today's file, as the item shows it.
void AddSession(const ItemApi& api, const ce::reader::FolderReader& folder, StatusReport* r) {
  r->session = figures::ReadRunningSession(folder, &r->sessionFile);
  if (!r->session) return;
  const figures::SessionFile& s = r->sessionFile;
  r->sessionInKB = api.KilobytesOf(s.inBytes), r->sessionOutKB = api.KilobytesOf(s.outBytes);
  figures::PeriodFigures& p = r->figures.periods[figures::kSession];
  p.known = true;
  p.inKB = r->sessionInKB, p.outKB = r->sessionOutKB;
  p.seconds = s.seconds, p.cents = s.cents;
  r->figures.running = true;
}

// The forecast's day: the one asked for (year 0: none), else this
// machine's local day.
SYSTEMTIME ForecastDay(const CalendarDay& asked) {
  SYSTEMTIME day{};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) {
    day.wYear = WORD(local.tm_year + 1900), day.wMonth = WORD(local.tm_mon + 1), day.wDay = WORD(local.tm_mday);
    day.wDayOfWeek = WORD(local.tm_wday), day.wHour = WORD(local.tm_hour), day.wMinute = WORD(local.tm_min);
    day.wSecond = WORD(local.tm_sec);
  }
  if (asked.year != 0) day.wYear = WORD(asked.year), day.wMonth = WORD(asked.month), day.wDay = WORD(asked.day);
  return day;
}

std::string DayText(const SYSTEMTIME& day) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", day.wYear, day.wMonth, day.wDay);
  return buffer;
}

bool GatherReport(const std::string& root, const CalendarDay& asked, StatusReport* report, std::string* error) {
  DeviceFolder device;
  if (!device.OpenReading(root, error)) return false;
  SYSTEMTIME day = ForecastDay(asked);
  report->date = DayText(day);
  const ItemApi& api = device.api();
  MeterStateRecord rec;  // this command's own, from the folder's files
  std::string warning;
  if (!figures::ReadFolderRecord(api, device.folder(), rec, error, &warning)) return false;
  if (!warning.empty()) std::fprintf(stderr, "norvane: %s\n", warning.c_str());
  report->figures = figures::FiguresOf(api, rec);
  report->monthStart = rec.monthstart;
  report->warnAt = rec.warnat;
  figures::WidenFromHistory(root, rec.PeriodDate, rec.monthstart, &report->figures, true);
  report->forecast = api.ComputeForecast(api.ForecastInputOf(rec, day));
  report->forecastFigures = ListForecastFigures(api, report->forecast);
  report->figures.running = SessionRunning(device.root(), report->figures.interface);
  AddSession(api, device.folder(), report);
  report->saveProblem = today::RunningTodayNote(device.root());
  return true;
}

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

nlohmann::json ReportJson(const StatusReport& r) {
  nlohmann::json doc = figures::FiguresJson(r.figures);
  if (r.session) {
    nlohmann::json& s = doc["session"];
    s["in_bytes"] = r.sessionFile.inBytes;
    s["out_bytes"] = r.sessionFile.outBytes;
    s["name"] = r.sessionFile.name;
    s["start"] = r.sessionFile.start;
    s["saved"] = r.sessionFile.saved;
  }
  doc["save_error"] = r.saveProblem.empty() ? nlohmann::json(nullptr) : nlohmann::json(r.saveProblem);
  doc["monthstart"] = r.monthStart;
  doc["warnat"] = r.warnAt;
  nlohmann::json forecast = ForecastJson(r.forecast, r.forecastFigures);
  forecast["date"] = r.date;
  doc["forecast"] = forecast;
  return doc;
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
