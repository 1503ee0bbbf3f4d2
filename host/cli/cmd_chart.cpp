// norvane chart --out FILE.png|FILE.svg [--hourly | --monthly] [--days N]
// [--end DATE]: the last 48 hours, N days or 12 months of the history as a
// chart (days from the session log while the folder has no history).
#include <chrono>
#include <cstdio>
#include <ctime>

#include "host/cli/chart.h"
#include "host/cli/chart_days.h"
#include "host/cli/commands.h"
#include "host/cli/device_folder.h"
#include "host/cli/history_chart.h"
#include "host/cli/log_file.h"

namespace cli {
namespace {

namespace chr = std::chrono;

struct ChartOptions {
  std::string out, end;
  int days = 30;
  bool hourly = false, monthly = false;
};

chr::year_month_day Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return chr::year_month_day{chr::year(local.tm_year + 1900), chr::month(unsigned(local.tm_mon + 1)),
                             chr::day(unsigned(local.tm_mday))};
}

// The history's chart; *missing when the folder has none.
bool FromHistory(const Globals& g, const ChartOptions& o, chr::year_month_day endDay, ChartData* data,
                 std::string* error, bool* missing, uint64_t* dayLimit) {
  std::time_t end = std::time(nullptr);
  if (!o.end.empty()) {
    std::tm t{};
    t.tm_year = int(endDay.year()) - 1900, t.tm_mon = int(unsigned(endDay.month())) - 1;
    t.tm_mday = int(unsigned(endDay.day())), t.tm_hour = 23, t.tm_min = 59, t.tm_isdst = -1;
    end = std::mktime(&t);
  }
  history::Granularity gr = o.hourly ? history::Granularity::Hour
                            : o.monthly ? history::Granularity::Month
                                        : history::Granularity::Day;
  int count = o.hourly ? 48 : o.monthly ? 12 : o.days;
  return HistoryChartData(g.root, gr, count, end, data, error, missing, dayLimit);
}

int RunChart(const Globals& g, const ChartOptions& o) {
  chr::year_month_day end = Today();
  if (!o.end.empty()) {
    int number = 0;
    if (!ParseDay(o.end, &number)) return UsageError("--end needs a date as YYYY-MM-DD, not \"" + o.end + "\"");
    end = chr::year_month_day{chr::year(number / 10000), chr::month(unsigned(number / 100 % 100)),
                              chr::day(unsigned(number % 100))};
    if (!end.ok()) return UsageError("--end: no such day " + o.end);
  }
  ChartData data;
  std::string error;
  uint64_t dayLimit = 0;
  bool missing = false;
  if (!FromHistory(g, o, end, &data, &error, &missing, &dayLimit)) {
    if (!missing || o.hourly || o.monthly) return Fail(error);
    LogContents log;
    if (!ReadSessionLog(g.root, &log, &error, &dayLimit)) return Fail("no history yet, and " + error);
    data = ChartDays(log, end, o.days);
  }
  data.dayLimit = dayLimit;
  if (!DrawChart(data, o.out, &error)) return Fail(error);
  return 0;
}

}  // namespace

void AddChartCommand(CLI::App& app, const Globals& globals, Action* run) {
  auto o = std::make_shared<ChartOptions>();
  CLI::App* cmd = app.add_subcommand("chart", "a chart of the last hours, days or months: traffic and cost, the day limit");
  cmd->add_option("--out", o->out, "the file to write, ending in .png or .svg")->required()->type_name("FILE");
  cmd->add_option("--days", o->days, "how many days, ending today (default 30)")
      ->check(CLI::Range(1, 3660))
      ->type_name("N");
  auto* hourly = cmd->add_flag("--hourly", o->hourly, "the last 48 hours (from the history)");
  cmd->add_flag("--monthly", o->monthly, "the last 12 months (from the history)")->excludes(hourly);
  cmd->add_option("--end", o->end, "the last day of the chart (default today)")->type_name("YYYY-MM-DD");
  cmd->callback([=, &globals] { *run = [=, &globals] { return RunChart(globals, *o); }; });
}

}  // namespace cli
