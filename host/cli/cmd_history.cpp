// norvane history import: the session log's sessions into the history's
// day, month and year rows, once (the history remembers it), leaving out the
// days the meter has written live, so nothing is counted twice.
#include <cstdio>

#include "host/cli/commands.h"
#include "host/cli/log_file.h"
#include "host/history/database.h"
#include "host/history/import.h"
#include "host/history/writer.h"

namespace cli {
namespace {

int RunImport(const Globals& g) {
  LogContents log;
  std::string error;
  if (!ReadSessionLog(g.root, &log, &error)) return Fail(error);
  std::vector<history::ImportedSession> sessions;
  sessions.reserve(log.records.size());
  for (const LogRecord& r : log.records)
    sessions.push_back({DayNumber(r), uint64_t(r.inKB) * 1024, uint64_t(r.outKB) * 1024, r.seconds, r.cents});
  history::Writer writer;
  auto report = [](const std::string& m) { std::fprintf(stderr, "norvane: %s\n", m.c_str()); };
  // A meter writing at the same moment holds the database for a few
  // milliseconds: wait for it.
  if (!writer.Open(history::HistoryPath(g.root), {}, report, &error, 5000)) return Fail(error);
  history::ImportResult result;
  bool already = false;
  if (!history::ImportSessions(writer.Handle(), sessions, &result, &error, &already)) return Fail(error);
  std::printf("imported %d session%s of the log into the history", result.added, result.added == 1 ? "" : "s");
  if (result.known)
    std::printf(" (%d of days the history holds already left out)", result.known);
  std::printf("\n");
  if (log.skipped)
    std::fprintf(stderr, "norvane: %d record%s of the log could not be read and %s skipped\n", log.skipped,
                 log.skipped == 1 ? "" : "s", log.skipped == 1 ? "was" : "were");
  return 0;
}

}  // namespace

void AddHistoryCommand(CLI::App& app, const Globals& globals, Action* run) {
  CLI::App* cmd = app.add_subcommand("history", "the history database");
  cmd->require_subcommand(1, 1);
  CLI::App* import = cmd->add_subcommand("import", "fill the day and month rows from the session log, once");
  import->callback([=, &globals] { *run = [&globals] { return RunImport(globals); }; });
}

}  // namespace cli
