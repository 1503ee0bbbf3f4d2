// Gathering the status of one device folder.
#include "host/cli/status_report.h"

#include <cstdio>
#include <ctime>

#include "core/meter_state.h"
#include "host/cli/device_folder.h"
#include "host/cli/session_probe.h"
#include "host/common/pid_file.h"
#include "host/figures/figures_json.h"
#include "host/figures/history_periods.h"

namespace cli {
namespace {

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

}  // namespace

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

}  // namespace cli
