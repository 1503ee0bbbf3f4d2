// The session log as tables per day and per month (sessions, kB in, kB out,
// time, cost, with totals), each session counted for the day it started, as
// the item counts it.
#pragma once

#include <string>
#include <vector>

#include "host/cli/log_reader.h"

namespace cli {

struct TableRow {
  std::string key;  // "YYYY-MM-DD", "YYYY-MM", or "total"
  int sessions = 0;
  int64_t inKB = 0, outKB = 0, seconds = 0, cents = 0;
};

struct LogTable {
  std::vector<TableRow> rows;  // oldest first
  TableRow total;
  std::string currency;        // of the latest record
};

enum class Grouping { Daily, Monthly };

// The records on or after `sinceDay` (a day number, 0: all) grouped.
LogTable GroupRecords(const std::vector<LogRecord>& records, Grouping grouping, int sinceDay);

}  // namespace cli
