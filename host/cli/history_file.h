// The history of a device folder as the command line reads it: the rows of
// a table between two days, read-only beside a running meter, with the
// currency label of the folder's settings.
#pragma once

#include <cstdint>
#include <string>

#include "host/cli/history_output.h"

namespace cli {

struct HistoryQuery {
  history::Granularity granularity = history::Granularity::Day;
  int top = 0;          // > 0: the days with the most traffic
  int firstDay = 0;     // YYYYMMDD; 0: from the first
  int lastDay = 0;      // YYYYMMDD; 0: to the last
};

// The table's rows and the currency label the history keeps (labelled
// says whether it keeps one), without the folder's settings. False with a
// reason; *missing tells that the folder has no history yet.
bool ReadHistoryRows(const std::string& root, const HistoryQuery& q, HistoryTable* table, std::string* error,
                     bool* missing);
// The same with the settings' currency where the history keeps none.
bool ReadHistoryTable(const std::string& root, const HistoryQuery& q, HistoryTable* table, std::string* error,
                      bool* missing);
// The currency label and the day limit of the folder's settings (empty
// and 0 when they cannot be read).
std::string FolderCurrency(const std::string& root, uint64_t* dayLimit = nullptr);

}  // namespace cli
