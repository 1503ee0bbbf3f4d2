// Reading the history's tables for the command line.
#include "host/cli/history_file.h"

#include <cstdint>

#include "core/meter_state.h"
#include "host/cli/device_folder.h"
#include "host/common/text_line.h"
#include "host/figures/figures.h"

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
  if (!ReadHistoryRows(root, q, table, error, missing)) return false;
  // The label the meter counted in, else the settings' (a history made
  // only by an import).
  if (!table->labelled) table->currency = FolderCurrency(root);
  return true;
}

}  // namespace cli
