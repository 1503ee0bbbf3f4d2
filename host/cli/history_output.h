// The history's tables printed: one row per interval (5 minutes, hour, day,
// month, year) or the days with the most traffic, with a total, as aligned
// text, JSON or CSV. Bytes are 64-bit and exact in JSON and CSV.
#pragma once

#include <string>
#include <vector>

#include "host/cli/log_output.h"
#include "host/history/reader.h"

namespace cli {

struct HistoryTable {
  history::Granularity granularity = history::Granularity::Day;
  bool top = false;               // the days with the most traffic, the most first
  std::vector<history::Row> rows;
  std::string currency;
  bool labelled = false;          // the currency is the history's own label
};

// The table as `norvane log --json` prints it (without the last line break).
std::string HistoryJsonText(const HistoryTable& table);
void PrintHistoryTable(const HistoryTable& table, OutputForm form);
// "1.50 GiB": bytes in the largest 1024-based unit below them.
std::string ByteText(uint64_t bytes);

}  // namespace cli
