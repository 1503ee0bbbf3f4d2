// The device folder as `norvane` uses it beside a running norvane-today.
// Reading commands work on a private copy of the registry hives and the
// counter file (each replaced whole by its writer, so a copy is one
// consistent version), so they never touch a file the meter writes.
// Writing commands boot the device on the folder itself and write through
// the platform's registry.
#pragma once

#include <string>

#include "host/common/item_library.h"

namespace cli {

class DeviceFolder {
 public:
  ~DeviceFolder();
  // Boots the device on a private copy of `root`'s registry and counter
  // file and loads the item library (the one beside this program, else the
  // build's) for its rules. False with a reason (no such folder, a damaged
  // hive, no item library with the item's API).
  bool OpenCopy(const std::string& root, std::string* error);
  // Boots the device on `root` itself, for writing settings; makes the
  // folder when it is missing (settings before the meter's first start).
  bool OpenForWriting(const std::string& root, std::string* error);
  void Close();

  // The host path of a phone path (the session log) in the real folder,
  // confined to it; false for a path that leaves it.
  bool HostPathOf(const std::u16string& phonePath, std::string* path) const;
  const std::string& root() const { return root_; }
  // The loaded item's rules, after a successful OpenCopy.
  const ItemApi& api() const { return *item_.api; }

 private:
  bool LoadItem(std::string* error);
  std::string root_;  // the real folder, resolved
  std::string copy_;  // the private copy; empty when booted on root_
  bool booted_ = false;
  today::ItemLibrary item_;  // loaded by OpenCopy
};

}  // namespace cli
