// Grouping the log's records.
#include "host/cli/log_tables.h"

#include <cstdio>
#include <map>

namespace cli {
namespace {

// Zero padding makes text order equal date order ("2024-02" before "2024-10"), which GroupRecords
// relies on for its oldest-first rows.
std::string KeyOf(const LogRecord& r, Grouping g) {
  char key[16];
  if (g == Grouping::Daily) std::snprintf(key, sizeof key, "%04d-%02d-%02d", r.year, r.month, r.day);
  else std::snprintf(key, sizeof key, "%04d-%02d", r.year, r.month);
  return key;
}

void Add(TableRow* row, const LogRecord& r) {
  ++row->sessions;
  row->inKB += r.inKB, row->outKB += r.outKB, row->seconds += r.seconds, row->cents += r.cents;
}

}  // namespace

LogTable GroupRecords(const std::vector<LogRecord>& records, Grouping grouping, int sinceDay) {
  std::map<std::string, TableRow> rows;
  LogTable table;
  table.total.key = "total";
  for (const LogRecord& r : records) {
    // The filter works on days even for monthly tables, so the first month may hold only part of
    // its sessions.
    if (DayNumber(r) < sinceDay) continue;
    TableRow& row = rows[KeyOf(r, grouping)];
    Add(&row, r);
    Add(&table.total, r);
    // The last record kept sets the label; amounts are added without comparing currencies.
    table.currency = r.currency;
  }
  for (auto& [key, row] : rows) {
    row.key = key;
    table.rows.push_back(row);
  }
  return table;
}

}  // namespace cli
