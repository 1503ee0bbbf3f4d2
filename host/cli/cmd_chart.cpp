// norvane chart --out FILE.png|FILE.svg [--days N] [--end DATE]: the last
// N days of the session log as a chart.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "host/cli/chart.h"
#include "host/cli/chart_days.h"
#include "host/cli/commands.h"
#include "host/cli/device_folder.h"
#include "host/cli/log_file.h"

namespace cli {
namespace {

namespace chr = std::chrono;

struct ChartOptions {
  std::string out, end;
  int days = 30;
};

chr::year_month_day Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return chr::year_month_day{chr::year(local.tm_year + 1900), chr::month(unsigned(local.tm_mon + 1)),
                             chr::day(unsigned(local.tm_mday))};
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
  LogContents log;
  std::string error;
  uint32_t dayLimit = 0;
  if (!ReadSessionLog(g.root, &log, &error, &dayLimit)) return Fail(error);
  ChartData data = ChartDays(log, end, o.days);
  data.dayLimit = dayLimit;
  if (!DrawChart(data, o.out, &error)) return Fail(error);
  return 0;
}

}  // namespace

void AddChartCommand(CLI::App& app, const Globals& globals, Action* run) {
  auto o = std::make_shared<ChartOptions>();
  CLI::App* cmd = app.add_subcommand("chart", "a chart of the last days: traffic and cost per day, the day limit");
  cmd->add_option("--out", o->out, "the file to write, ending in .png or .svg")->required()->type_name("FILE");
  cmd->add_option("--days", o->days, "how many days, ending today (default 30)")
      ->check(CLI::Range(1, 3660))
      ->type_name("N");
  cmd->add_option("--end", o->end, "the last day of the chart (default today)")->type_name("YYYY-MM-DD");
  cmd->callback([=, &globals] { *run = [=, &globals] { return RunChart(globals, *o); }; });
}

}  // namespace cli
