// Reading the history's tables for the command line.
#include "host/cli/history_file.h"

#include <cstdint>

#include "core/meter_state.h"
#include "host/cli/device_folder.h"
#include "host/common/text_line.h"
#include "host/figures/figures.h"
#include "host/history/database.h"

namespace cli {

std::string FolderCurrency(const std::string& root, uint64_t* dayLimit) {
  DeviceFolder device;
  std::string error;
  if (!device.OpenReading(root, &error)) return {};
  MeterStateRecord rec;  // this command's own, from the folder's settings
  if (!figures::LoadFolderSettings(device.api(), device.folder(), rec, &error)) return {};
  if (dayLimit) *dayLimit = device.api().HeldLimit(rec.DayLimit, rec.DayLimitMB);
  return today::Utf8Text(today::FieldText(rec.currency, kCurrencyChars));
}

bool ReadHistoryTable(const std::string& root, const HistoryQuery& q, HistoryTable* table, std::string* error,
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
  // The label the meter counted in, else the settings' (a history made
  // only by an import).
  if (!reader.Label("currency", &table->currency)) table->currency = FolderCurrency(root);
  return true;
}

}  // namespace cli
