// The session log's file.
#include "host/cli/log_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/meter_state.h"
#include "core/settings.h"
#include "core/text.h"
#include "host/cli/device_folder.h"
#include "host/common/text_line.h"

namespace cli {

// Opens a copy of the device folder, then loads the settings, and only after that reads logpath
// from the global MeterState. HostPathOf turns the phone path into a host path and refuses one
// outside the folder.
bool ReadSessionLog(const std::string& root, LogContents* log, std::string* error) {
  DeviceFolder device;
  if (!device.OpenCopy(root, error)) return false;
  LoadSettings();
  std::u16string phonePath(MeterState.logpath, TextLength(MeterState.logpath, kLogPathChars));
  if (phonePath.empty()) {
    *error = "no session log: logpath is not set (norvane config set logpath '\\My Documents\\gprs.log')";
    return false;
  }
  std::string path;
  if (!device.HostPathOf(phonePath, &path)) {
    *error = "the log path " + today::Utf8Text(phonePath) + " is not a path in the device folder";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A missing file counts as success and leaves *log as the caller passed it, so the caller must
    // hand in an empty LogContents.
    if (errno == ENOENT) return true;
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *log = ParseLog(bytes.str());
  return true;
}

}  // namespace cli
