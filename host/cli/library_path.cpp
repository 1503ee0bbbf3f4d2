// The path of a library beside the program or in the build.
#include "host/cli/library_path.h"

#include <unistd.h>

#include <climits>

namespace cli {

std::string LibraryPath(const std::string& installed, const std::string& built) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0 && !installed.empty()) {
    std::string dir(exe, size_t(n));
    dir.resize(dir.rfind('/'));
    std::string path = dir + "/" + installed;
    if (access(path.c_str(), R_OK) == 0) return path;
  }
  return built;
}

}  // namespace cli
