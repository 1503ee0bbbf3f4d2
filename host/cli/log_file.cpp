// The session log's file.
#include "host/cli/log_file.h"

#include "core/meter_state.h"
#include "host/cli/device_folder.h"
#include "host/common/text_line.h"
#include "host/figures/figures.h"

namespace cli {
namespace {

// Reads the log at `phonePath` from the folder: a missing file is an empty
// log; a FIFO, a device, a folder, a symlink out of the folder or a file of
// more than kMaxLogBytes is refused before anything is read from it, and
// the open never waits.
bool ReadLogBytes(ce::reader::FolderReader& folder, const std::u16string& phonePath, std::string* bytes,
                  std::string* error) {
  std::string why;
  switch (folder.ReadFile(phonePath, kMaxLogBytes, bytes, &why)) {
    case ce::reader::FileRead::Read:
    case ce::reader::FileRead::Absent: return true;
    case ce::reader::FileRead::Refused:
      *error = why + (why.find("larger than") != std::string::npos ? ", more than a session log holds: norvane reads none of it"
                                                                    : ": no session log is read from it");
      return false;
    case ce::reader::FileRead::Failed: *error = why; return false;
  }
  return false;
}

}  // namespace

bool ReadSessionLog(const std::string& root, LogContents* log, std::string* error, uint64_t* dayLimit) {
  DeviceFolder device;
  if (!device.OpenReading(root, error)) return false;
  MeterStateRecord settings;  // this command's own, from the folder's files
  if (!figures::LoadFolderSettings(device.api(), device.folder(), settings, error)) return false;
  if (dayLimit) *dayLimit = device.api().HeldLimit(settings.DayLimit, settings.DayLimitMB);
  std::u16string phonePath(today::FieldText(settings.logpath, kLogPathChars));
  if (phonePath.empty()) {
    *error = "no session log: logpath is not set (norvane config set logpath '\\My Documents\\gprs.log')";
    return false;
  }
  if (!ce::reader::FolderReader::NamesFile(phonePath)) {
    *error = "the log path " + today::Utf8Text(phonePath) + " is not a path in the device folder";
    return false;
  }
  std::string bytes;
  if (!ReadLogBytes(device.folder(), phonePath, &bytes, error)) return false;
  *log = ParseLog(bytes);
  return true;
}

}  // namespace cli
