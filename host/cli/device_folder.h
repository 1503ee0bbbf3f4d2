// The device folder as `norvane` uses it beside a running norvane-today.
// Reading commands read the folder through the platform's read-only reader:
// no device is booted and nothing is written, copied or left behind (each
// file is replaced whole by its writer, so every read is one consistent
// version). Writing commands boot the device on the folder itself and
// write through the platform's registry.
#pragma once

#include <string>

#include "ce/folder_reader.h"
#include "host/common/item_library.h"

namespace cli {

class DeviceFolder {
 public:
  ~DeviceFolder();
  // Opens `root` for reading and, with `withItem`, loads the item library
  // (the one beside this program, else the build's) for its rules. False
  // with a reason (no such folder, no item library with the item's API).
  bool OpenReading(const std::string& root, std::string* error, bool withItem = true);
  // Boots the device on `root` itself, for writing settings; makes the
  // folder when it is missing (settings before the meter's first start).
  bool OpenForWriting(const std::string& root, std::string* error);
  void Close();

  const std::string& root() const { return root_; }
  // The folder's reader, after a successful OpenReading.
  ce::reader::FolderReader& folder() { return folder_; }
  // The loaded item's rules, after a successful OpenReading with the item.
  const ItemApi& api() const { return *item_.api; }

 private:
  bool LoadItem(std::string* error);
  std::string root_;  // the folder, resolved
  bool booted_ = false;
  ce::reader::FolderReader folder_;
  today::ItemLibrary item_;  // loaded by OpenReading
};

}  // namespace cli
