// The home folder and the writability probe of the device folder.
#include "host/common/device_home.h"

#include "host/common/connections.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace today {

bool DefaultDeviceFolder(std::string* root, std::string* error) {
  std::string data;
  if (!DataFolder(&data, error)) return false;
  *root = ConnectionFolder(data, kDefaultConnection);
  return true;
}

bool HomeFolder(std::string* home, std::string* error) {
  const char* env = std::getenv("HOME");
  if (env && *env) {
    *home = env;
    return true;
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit, and 16384 bytes are taken then.
  std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
  // getpwuid_r returns 0 with a null `found` when the user simply has no entry, so both are
  // tested; the message below adds a system reason only for a nonzero rc.
  if (rc == 0 && found && found->pw_dir && *found->pw_dir) {
    *home = found->pw_dir;
    return true;
  }
  *error = "no home folder: HOME is not set and the password database has no home for user " +
           std::to_string(getuid()) + (rc ? std::string(" (") + std::strerror(rc) + ")" : std::string()) +
           "; give the device folder with --root";
  return false;
}

std::string WhyNotWritable(const std::string& folder) {
  // Climbs to the nearest existing folder: for "/a/b/c" with only "/a" present, the probe is made
  // in "/a".
  std::filesystem::path at = folder;
  std::error_code ec;
  while (!std::filesystem::exists(at, ec) && at.has_parent_path() && at != at.parent_path()) at = at.parent_path();
  std::string probe = (at / ".norvane-write-probe-XXXXXX").string();
  // mkstemp writes the chosen name over the X's in `probe`, so the unlink below removes exactly
  // the file made here.
  int fd = mkstemp(probe.data());
  if (fd >= 0) {
    close(fd);
    unlink(probe.c_str());
    return {};
  }
  return ", " + at.string() + ": " + std::strerror(errno);
}

}  // namespace today
