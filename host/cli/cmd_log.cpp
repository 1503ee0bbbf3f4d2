// norvane log [--hourly | --daily | --monthly | --yearly | --top N]
// [--json | --csv] [--since DATE] [--until DATE]: the tables per hour, day,
// month and year from the history (the session log's tables while the
// folder has no history), or the session log's sessions.
#include <cstdio>

#include "host/cli/commands.h"
#include "host/cli/history_file.h"
#include "host/cli/log_file.h"
#include "host/cli/log_output.h"

namespace cli {
namespace {

struct LogOptions {
  bool hourly = false, daily = false, monthly = false, yearly = false, json = false, csv = false;
  int top = 0;
  std::string since, until;
};

bool WantsHistory(const LogOptions& o) { return o.hourly || o.daily || o.monthly || o.yearly || o.top > 0; }

// The history's table; *missing when the folder has none yet.
int RunHistory(const Globals& g, const LogOptions& o, int sinceDay, int untilDay, OutputForm form, bool* missing) {
  HistoryQuery q;
  q.granularity = o.hourly ? history::Granularity::Hour
                  : o.monthly ? history::Granularity::Month
                  : o.yearly  ? history::Granularity::Year
                              : history::Granularity::Day;
  q.top = o.top, q.firstDay = sinceDay, q.lastDay = untilDay;
  HistoryTable table;
  std::string error;
  if (!ReadHistoryTable(g.root, q, &table, &error, missing)) return *missing ? 0 : Fail(error);
  PrintHistoryTable(table, form);
  return 0;
}

int RunLog(const Globals& g, const LogOptions& o) {
  int sinceDay = 0, untilDay = 0;
  if (!o.since.empty() && !ParseDay(o.since, &sinceDay))
    return UsageError("--since needs a date as YYYY-MM-DD, not \"" + o.since + "\"");
  if (!o.until.empty() && !ParseDay(o.until, &untilDay))
    return UsageError("--until needs a date as YYYY-MM-DD, not \"" + o.until + "\"");
  OutputForm form = o.json ? OutputForm::Json : o.csv ? OutputForm::Csv : OutputForm::Text;
  bool missing = false;
  if (WantsHistory(o)) {
    int status = RunHistory(g, o, sinceDay, untilDay, form, &missing);
    if (!missing) return status;
    // Without a history, days and months still come from a session log.
    if (!o.daily && !o.monthly)
      return Fail("no history yet: norvane-today writes it while it meters (norvane history import fills it from "
                  "the session log)");
  }
  LogContents log;
  std::string error;
  if (!ReadSessionLog(g.root, &log, &error))
    return Fail(missing ? "no history yet, and " + error : error);
  if (untilDay) std::erase_if(log.records, [&](const LogRecord& r) { return DayNumber(r) > untilDay; });
  if (o.daily || o.monthly) {
    Grouping grouping = o.daily ? Grouping::Daily : Grouping::Monthly;
    PrintTable(GroupRecords(log.records, grouping, sinceDay), grouping, form, log.skipped);
  } else {
    PrintSessions(log.records, sinceDay, form, log.skipped);
  }
  if (log.skipped && form != OutputForm::Json)
    std::fprintf(stderr, "norvane: %d record%s of the log could not be read and %s skipped\n", log.skipped,
                 log.skipped == 1 ? "" : "s", log.skipped == 1 ? "was" : "were");
  return 0;
}

}  // namespace

void AddLogCommand(CLI::App& app, const Globals& globals, Action* run) {
  auto o = std::make_shared<LogOptions>();
  CLI::App* cmd = app.add_subcommand("log", "the history per hour, day, month or year, or the session log's sessions");
  auto* hourly = cmd->add_flag("--hourly", o->hourly, "a table per hour (from the history)");
  auto* daily = cmd->add_flag("--daily,-d", o->daily, "a table per day")->excludes(hourly);
  auto* monthly = cmd->add_flag("--monthly,-m", o->monthly, "a table per month")->excludes(daily)->excludes(hourly);
  auto* yearly = cmd->add_flag("--yearly,-y", o->yearly, "a table per year (from the history)")
                     ->excludes(monthly)->excludes(daily)->excludes(hourly);
  cmd->add_option("--top", o->top, "the N days with the most traffic (from the history)")
      ->check(CLI::Range(1, 100000))
      ->type_name("N")
      ->excludes(yearly)->excludes(monthly)->excludes(daily)->excludes(hourly);
  auto* json = cmd->add_flag("--json", o->json, "as JSON");
  cmd->add_flag("--csv", o->csv, "as CSV")->excludes(json);
  cmd->add_option("--since", o->since, "only from DATE on")->type_name("YYYY-MM-DD");
  cmd->add_option("--until", o->until, "only up to DATE (included)")->type_name("YYYY-MM-DD");
  cmd->callback([=, &globals] { *run = [=, &globals] { return RunLog(globals, *o); }; });
}

}  // namespace cli
