// The hive files checked as they stand on disk (see ce/hive_check.h).
#include "ce/hive_check.h"

#include <cerrno>

#include "ce/device.h"
#include "kernel/atomic_file.h"
#include "kernel/reg_file.h"

namespace ce::device {

std::string DamagedHives() {
  std::string out;
  for (const char* name : {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}) {
    std::string rel = std::string("registry/") + name + ".reg", bytes, why;
    if (ce::kernel::ReadWholeFile(rel, &bytes) != 0) continue;  // missing or unreadable: not damage
    ce::kernel::Hive hive;
    if (!ce::kernel::ParseHive(bytes, name, &hive, &why)) out += Root() + "/" + rel + ": " + why + "\n";
  }
  return out;
}

}  // namespace ce::device
