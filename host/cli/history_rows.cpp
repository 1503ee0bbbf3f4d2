// The history's rows for a table, as the command line reads them.
#include <cstdint>

#include "host/cli/history_file.h"
#include "host/history/database.h"

namespace cli {

bool ReadHistoryRows(const std::string& root, const HistoryQuery& q, HistoryTable* table, std::string* error,
                     bool* missing) {
  history::Reader reader;
  if (!reader.Open(history::HistoryPath(root), error, missing)) return false;
  if (reader.Empty()) {  // nothing kept yet: a session log may tell more
    *missing = true;
    *error = "no history yet: nothing has been metered or imported";
    return false;
  }
  history::Granularity g = q.top > 0 ? history::Granularity::Day : q.granularity;
  int64_t first = q.firstDay ? history::PeriodOfDay(g, q.firstDay, false) : 0;
  int64_t last = q.lastDay ? history::PeriodOfDay(g, q.lastDay, true) : INT64_MAX;
  table->granularity = g;
  table->top = q.top > 0;
  bool ok = q.top > 0 ? reader.TopDays(q.top, first, last, &table->rows, error)
                      : reader.Rows(g, first, last, &table->rows, error);
  if (!ok) return false;
  table->labelled = reader.Label("currency", &table->currency);
  return true;
}

}  // namespace cli
