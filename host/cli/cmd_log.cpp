// norvane log [--daily | --monthly] [--json | --csv] [--since DATE]: the
// session log as sessions or as tables per day and per month.
#include <cstdio>

#include "host/cli/commands.h"
#include "host/cli/log_file.h"
#include "host/cli/log_output.h"

namespace cli {
namespace {

// Prints the session log either session by session or grouped per day or month. RunLog checks
// --since before it touches the log, reads all records, and passes them with the start day, the
// output form and the number of skipped records to PrintSessions or, through GroupRecords, to
// PrintTable.
struct LogOptions {
  bool daily = false, monthly = false, json = false, csv = false;
  std::string since;
};

int RunLog(const Globals& g, const LogOptions& o) {
  int sinceDay = 0;
  // Without --since, sinceDay stays 0, which is below the number of any real date, such as
  // 20240305.
  if (!o.since.empty() && !ParseDay(o.since, &sinceDay))
    return UsageError("--since needs a date as YYYY-MM-DD, not \"" + o.since + "\"");
  LogContents log;
  std::string error;
  if (!ReadSessionLog(g.root, &log, &error)) return Fail(error);
  OutputForm form = o.json ? OutputForm::Json : o.csv ? OutputForm::Csv : OutputForm::Text;
  if (o.daily || o.monthly) {
    Grouping grouping = o.daily ? Grouping::Daily : Grouping::Monthly;
    PrintTable(GroupRecords(log.records, grouping, sinceDay), grouping, form, log.skipped);
  } else {
    PrintSessions(log.records, sinceDay, form, log.skipped);
  }
  // The note goes to standard error, so redirected text or CSV stays free of it. For JSON no note
  // is printed; the count goes to the printer alone.
  if (log.skipped && form != OutputForm::Json)
    std::fprintf(stderr, "norvane: %d record%s of the log could not be read and %s skipped\n", log.skipped,
                 log.skipped == 1 ? "" : "s", log.skipped == 1 ? "was" : "were");
  return 0;
}

}  // namespace

void AddLogCommand(CLI::App& app, const Globals& globals, Action* run) {
  auto o = std::make_shared<LogOptions>();
  CLI::App* cmd = app.add_subcommand("log", "the session log: sessions, or tables per day or month");
  auto* daily = cmd->add_flag("--daily,-d", o->daily, "a table per day");
  cmd->add_flag("--monthly,-m", o->monthly, "a table per month")->excludes(daily);
  auto* json = cmd->add_flag("--json", o->json, "as JSON");
  cmd->add_flag("--csv", o->csv, "as CSV")->excludes(json);
  cmd->add_option("--since", o->since, "only sessions that started on or after DATE")->type_name("YYYY-MM-DD");
  cmd->callback([=, &globals] { *run = [=, &globals] { return RunLog(globals, *o); }; });
}

}  // namespace cli
