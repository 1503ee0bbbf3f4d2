// The default item library of the hosts.
#include "host/common/item_path.h"

#include <unistd.h>

#include <climits>

#ifndef NORVANE_LIBRARY_PATH
#define NORVANE_LIBRARY_PATH ""
#endif
#ifndef NORVANE_INSTALLED_LIBRARY
#define NORVANE_INSTALLED_LIBRARY ""
#endif

namespace today {

std::string DefaultItemLibrary() {
  char exe[PATH_MAX];
  // readlink adds no terminator, so the path's length comes from `n` alone.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string relative = NORVANE_INSTALLED_LIBRARY;
  if (n > 0 && !relative.empty()) {
    std::string dir(exe, size_t(n));
    // Keeps the program's folder: "/opt/bin/host" with "../lib/x.so" gives "/opt/bin/../lib/x.so".
    // An unreadable file there falls back to the built path.
    dir.resize(dir.rfind('/'));
    std::string installed = dir + "/" + relative;
    if (access(installed.c_str(), R_OK) == 0) return installed;
  }
  return NORVANE_LIBRARY_PATH;
}

}  // namespace today
