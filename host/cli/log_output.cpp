// Printing the log's sessions and tables.
#include "host/cli/log_output.h"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "host/figures/figures.h"

namespace cli {
namespace {

using figures::FormatMoney;

// int64_t is plain long on 64-bit Linux, while %lld needs long long, so 64-bit figures pass
// through this cast before printf.
long long L(int64_t v) { return static_cast<long long>(v); }

// Hours are not folded into days: 3725 s gives "1:02:05" and 90000 s gives "25:00:00".
std::string Duration(int64_t s) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", L(s / 3600), L(s % 3600 / 60), L(s % 60));
  return text;
}

// The currency column: a blank and the label, nothing for an empty label.
std::string Label(const std::string& currency) { return currency.empty() ? currency : " " + currency; }

// By default dump throws on a string that is not valid UTF-8. The replace handler prints a
// substitute character instead, so one bad name cannot stop the output.
void PrintJson(const nlohmann::json& doc) {
  std::printf("%s\n", doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// Serves both the rows and the total. The key is left out, because TableJson adds it under "day"
// or "month" and the total has none.
nlohmann::json RowJson(const TableRow& r) {
  return {{"sessions", r.sessions}, {"in_kb", r.inKB}, {"out_kb", r.outKB}, {"seconds", r.seconds},
          {"cents", r.cents}, {"cost", FormatMoney(r.cents)}};
}

void TableJson(const LogTable& t, bool daily, int skipped) {
  // A default json value is null, so the explicit array makes an empty table print as [].
  nlohmann::json rows = nlohmann::json::array();
  for (const TableRow& r : t.rows) {
    nlohmann::json row = RowJson(r);
    row[daily ? "day" : "month"] = r.key;
    rows.push_back(row);
  }
  PrintJson({{daily ? "days" : "months", rows}, {"total", RowJson(t.total)}, {"currency", t.currency},
             {"skipped", skipped}});
}

// The CSV holds the groups alone, without the total or the currency. The keys are digits and
// dashes, so they need no quoting.
void TableCsv(const LogTable& t, bool daily) {
  std::printf("%s,sessions,in_kb,out_kb,seconds,cost\n", daily ? "day" : "month");
  for (const TableRow& r : t.rows)
    std::printf("%s,%d,%lld,%lld,%lld,%s\n", r.key.c_str(), r.sessions, L(r.inKB), L(r.outKB), L(r.seconds),
                FormatMoney(r.cents).c_str());
}

void TableText(const LogTable& t, bool daily) {
  std::printf("%-10s %8s %12s %12s %11s %12s\n", daily ? "day" : "month", "sessions", "kB in", "kB out", "time",
              "cost");
  auto line = [&](const TableRow& r) {
    std::printf("%-10s %8d %12lld %12lld %11s %12s%s\n", r.key.c_str(), r.sessions, L(r.inKB), L(r.outKB),
                Duration(r.seconds).c_str(), FormatMoney(r.cents).c_str(), Label(t.currency).c_str());
  };
  for (const TableRow& r : t.rows) line(r);
  std::printf("%s\n", std::string(72, '-').c_str());
  line(t.total);
}

std::string StartOf(const LogRecord& r) {
  char start[32];
  std::snprintf(start, sizeof start, "%04d-%02d-%02d %02d:%02d", r.year, r.month, r.day, r.hour, r.minute);
  return start;
}

// A CSV field: quoted, with its quotes doubled.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

nlohmann::json SessionJson(const LogRecord& r) {
  return {{"start", StartOf(r)}, {"name", r.name}, {"in_kb", r.inKB}, {"out_kb", r.outKB}, {"seconds", r.seconds},
          {"cents", r.cents}, {"cost", FormatMoney(r.cents)}, {"currency", r.currency}};
}

// One session as a CSV or text line.
void SessionLine(const LogRecord& r, OutputForm form) {
  std::string start = StartOf(r), cost = FormatMoney(r.cents);
  if (form == OutputForm::Csv) {
    std::printf("%s,%s,%lld,%lld,%lld,%s,%s\n", start.c_str(), Quoted(r.name).c_str(), L(r.inKB), L(r.outKB),
                L(r.seconds), cost.c_str(), Quoted(r.currency).c_str());
  } else {
    std::printf("%-16s %-12s %10lld %10lld %10s %10s%s\n", start.c_str(), r.name.c_str(), L(r.inKB), L(r.outKB),
                Duration(r.seconds).c_str(), cost.c_str(), Label(r.currency).c_str());
  }
}

}  // namespace

void PrintTable(const LogTable& table, Grouping grouping, OutputForm form, int skipped) {
  bool daily = grouping == Grouping::Daily;
  if (form == OutputForm::Json) TableJson(table, daily, skipped);
  else if (form == OutputForm::Csv) TableCsv(table, daily);
  else TableText(table, daily);
}

nlohmann::json SessionsJson(const std::vector<LogRecord>& records, int sinceDay, int skipped) {
  nlohmann::json rows = nlohmann::json::array();
  for (const LogRecord& r : records)
    if (DayNumber(r) >= sinceDay) rows.push_back(SessionJson(r));
  return {{"sessions", rows}, {"skipped", skipped}};
}

void PrintSessions(const std::vector<LogRecord>& records, int sinceDay, OutputForm form, int skipped) {
  if (form == OutputForm::Json) return PrintJson(SessionsJson(records, sinceDay, skipped));
  if (form == OutputForm::Csv) std::printf("start,name,in_kb,out_kb,seconds,cost,currency\n");
  if (form == OutputForm::Text)
    std::printf("%-16s %-12s %10s %10s %10s %10s\n", "start", "name", "kB in", "kB out", "time", "cost");
  for (const LogRecord& r : records)
    if (DayNumber(r) >= sinceDay) SessionLine(r, form);
}

}  // namespace cli
