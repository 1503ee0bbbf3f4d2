// The device folder for the command line: read, or booted for writing.
#include "host/cli/device_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ce/device.h"
#include "host/common/item_path.h"

namespace cli {
namespace fs = std::filesystem;

namespace {

// Opens a device folder for reading or writing and undoes it again. Both ways resolve the root to
// a canonical path and end in ce::device::Boot, OpenCopy on a temporary copy and OpenForWriting on
// the folder itself. copy_ and booted_ record what Close must undo, and the destructor calls it,
// so an open that fails halfway needs no cleanup of its own. root_ names the real folder in both
// cases.
bool Resolve(const std::string& root, std::string* resolved, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    *error = "no device folder at " + root + " (norvane-today makes it at its first start)";
    return false;
  }
  *resolved = fs::canonical(root, ec).string();
  if (ec) {
    *error = root + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

DeviceFolder::~DeviceFolder() { Close(); }

bool DeviceFolder::OpenReading(const std::string& root, std::string* error, bool withItem) {
  if (!Resolve(root, &root_, error) || !folder_.Open(root_, error)) return false;
  return !withItem || LoadItem(error);
}

bool DeviceFolder::LoadItem(std::string* error) {
  std::string path = today::DefaultItemLibrary();
  if (path.empty()) {
    *error = "no item library is known to this program";
    return false;
  }
  if (!today::LoadItemLibrary(std::u16string(path.begin(), path.end()), &item_, error)) {
    *error = path + ": " + *error;
    return false;
  }
  if (item_.api == nullptr) {
    today::UnloadItemLibrary(&item_);
    *error = path + ": the item library has no item API of this version";
    return false;
  }
  return true;
}

bool DeviceFolder::OpenForWriting(const std::string& root, std::string* error) {
  // Settings may come before the meter's first start: make the folder.
  std::error_code ec;
  // The error is not looked at here: if the folder could not be made, Resolve fails next and gives
  // the reason.
  fs::create_directories(root, ec);
  if (!Resolve(root, &root_, error)) return false;
  ce::device::Options options;
  options.kind = ce::device::Kind::Real;
  options.root = root_;
  booted_ = ce::device::Boot(options, error);
  return booted_;
}

void DeviceFolder::Close() {
  today::UnloadItemLibrary(&item_);
  if (booted_) ce::device::Shutdown();
  booted_ = false;
}

}  // namespace cli
