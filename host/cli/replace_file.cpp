// Whole-file replacement of a file of the user's choosing, through the
// platform's save recipe.
#include "host/cli/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ce/save_file.h"

namespace cli {

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error) {
  struct stat old {};
  bool existed = ::stat(path.c_str(), &old) == 0;
  auto fail = [&](const std::string& why) {
    *error = "cannot write " + path + ": " + why + (existed ? " (the file is as it was)" : "");
    return false;
  };
  const char* base = nullptr;
  int dirfd = ce::save::OpenFolderOf(path.c_str(), &base);
  if (*base == '\0' || (existed && S_ISDIR(old.st_mode))) {
    if (dirfd >= 0) ::close(dirfd);
    return fail("it is a folder");
  }
  if (dirfd < 0) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return fail(std::string("its folder ") + folder + ": " + std::strerror(errno));
  }
  // A temporary of this writer's own (two charts written at once to one
  // file each keep theirs), made anew: never through a name already there.
  const std::string temp = std::string(".") + base + "." + std::to_string(::getpid()) + ".tmp";
  // An existing file keeps its permission bits; a new one has those of any
  // file the user makes (0666 less the umask).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int mode = existed && S_ISREG(old.st_mode) ? int(old.st_mode & 07777) : int(0666 & ~mask);
  bool replaced = false;
  int err = ce::save::ReplaceWholeVia(dirfd, temp.c_str(), base, bytes, true, &replaced, nullptr, mode);
  ::close(dirfd);
  // A failed folder sync after the rename still leaves the file whole.
  if (err && !replaced) return fail(err == EISDIR ? std::string("it is a folder") : std::strerror(err));
  return true;
}

}  // namespace cli
