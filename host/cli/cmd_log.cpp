// norvane log [--daily | --monthly] [--json | --csv] [--since DATE]: the
// session log as sessions or as tables per day and per month.
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/meter_state.h"
#include "host/cli/commands.h"
#include "host/cli/device_folder.h"
#include "host/cli/log_reader.h"
#include "host/cli/log_tables.h"
#include "host/cli/log_file.h"
#include "host/figures/figures.h"

namespace cli {
namespace {

struct LogOptions {
  bool daily = false, monthly = false, json = false, csv = false;
  std::string since;
};

std::string Duration(int64_t s) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
  return text;
}

nlohmann::json RowJson(const TableRow& r) {
  return {{"sessions", r.sessions}, {"in_kb", r.inKB}, {"out_kb", r.outKB}, {"seconds", r.seconds},
          {"cents", r.cents}, {"cost", figures::FormatMoney(r.cents)}};
}

void PrintTable(const LogTable& t, const char* heading, const LogOptions& o, int skipped) {
  if (o.json) {
    nlohmann::json rows = nlohmann::json::array();
    for (const TableRow& r : t.rows) {
      nlohmann::json row = RowJson(r);
      row[o.daily ? "day" : "month"] = r.key;
      rows.push_back(row);
    }
    nlohmann::json doc = {{o.daily ? "days" : "months", rows}, {"total", RowJson(t.total)},
                          {"currency", t.currency}, {"skipped", skipped}};
    std::printf("%s\n", doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return;
  }
  if (o.csv) {
    std::printf("%s,sessions,in_kb,out_kb,seconds,cost\n", o.daily ? "day" : "month");
    for (const TableRow& r : t.rows)
      std::printf("%s,%d,%lld,%lld,%lld,%s\n", r.key.c_str(), r.sessions, static_cast<long long>(r.inKB),
                  static_cast<long long>(r.outKB), static_cast<long long>(r.seconds),
                  figures::FormatMoney(r.cents).c_str());
    return;
  }
  std::printf("%-10s %8s %12s %12s %11s %12s\n", heading, "sessions", "kB in", "kB out", "time", "cost");
  auto line = [&](const TableRow& r) {
    std::printf("%-10s %8d %12lld %12lld %11s %12s %s\n", r.key.c_str(), r.sessions, static_cast<long long>(r.inKB),
                static_cast<long long>(r.outKB), Duration(r.seconds).c_str(), figures::FormatMoney(r.cents).c_str(),
                t.currency.c_str());
  };
  for (const TableRow& r : t.rows) line(r);
  std::printf("%s\n", std::string(72, '-').c_str());
  line(t.total);
}

void PrintSessions(const std::vector<LogRecord>& records, const LogOptions& o, int sinceDay, int skipped) {
  nlohmann::json rows = nlohmann::json::array();
  if (o.csv) std::printf("start,name,in_kb,out_kb,seconds,cost,currency\n");
  else if (!o.json) std::printf("%-16s %-12s %10s %10s %10s %10s\n", "start", "name", "kB in", "kB out", "time", "cost");
  for (const LogRecord& r : records) {
    if (DayNumber(r) < sinceDay) continue;
    char start[32];
    std::snprintf(start, sizeof start, "%04d-%02d-%02d %02d:%02d", r.year, r.month, r.day, r.hour, r.minute);
    std::string cost = figures::FormatMoney(r.cents);
    if (o.json) {
      rows.push_back({{"start", start}, {"name", r.name}, {"in_kb", r.inKB}, {"out_kb", r.outKB},
                      {"seconds", r.seconds}, {"cents", r.cents}, {"cost", cost}, {"currency", r.currency}});
    } else if (o.csv) {
      std::printf("%s,\"%s\",%lld,%lld,%lld,%s,%s\n", start, r.name.c_str(), static_cast<long long>(r.inKB),
                  static_cast<long long>(r.outKB), static_cast<long long>(r.seconds), cost.c_str(), r.currency.c_str());
    } else {
      std::printf("%-16s %-12s %10lld %10lld %10s %10s %s\n", start, r.name.c_str(), static_cast<long long>(r.inKB),
                  static_cast<long long>(r.outKB), Duration(r.seconds).c_str(), cost.c_str(), r.currency.c_str());
    }
  }
  if (o.json) {
    nlohmann::json doc = {{"sessions", rows}, {"skipped", skipped}};
    std::printf("%s\n", doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  }
}

int RunLog(const Globals& g, const LogOptions& o) {
  int sinceDay = 0;
  if (!o.since.empty() && !ParseDay(o.since, &sinceDay))
    return UsageError("--since needs a date as YYYY-MM-DD, not \"" + o.since + "\"");
  LogContents log;
  std::string error;
  if (!ReadSessionLog(g.root, &log, &error)) return Fail(error);
  if (o.daily || o.monthly) {
    LogTable t = GroupRecords(log.records, o.daily ? Grouping::Daily : Grouping::Monthly, sinceDay);
    PrintTable(t, o.daily ? "day" : "month", o, log.skipped);
  } else {
    PrintSessions(log.records, o, sinceDay, log.skipped);
  }
  if (log.skipped && !o.json)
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
