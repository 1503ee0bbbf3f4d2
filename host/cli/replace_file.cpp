// Whole-file replacement through an exclusive temporary.
#include "host/cli/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cli {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += size_t(n);
  }
  return true;
}

// Makes a temporary named after `base` in `dirfd`; -1 with errno.
int MakeTemporary(int dirfd, const std::string& base, std::string* name) {
  for (unsigned attempt = 0; attempt < 64; ++attempt) {
    *name = "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    int fd = ::openat(dirfd, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat old {};
  bool existed = ::stat(path.c_str(), &old) == 0;
  auto fail = [&](const std::string& why) {
    *error = "cannot write " + path + ": " + why + (existed ? " (the file is as it was)" : "");
    return false;
  };
  if (base.empty() || (existed && S_ISDIR(old.st_mode))) return fail("it is a folder");
  int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) return fail(std::string("its folder ") + folder + ": " + std::strerror(errno));
  std::string temp;
  int fd = MakeTemporary(dirfd, base, &temp);
  if (fd < 0) {
    int err = errno;
    ::close(dirfd);
    return fail(std::strerror(err));
  }
  int err = 0;
  if (!WriteAll(fd, bytes)) err = errno;
  if (!err && existed && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::renameat(dirfd, temp.c_str(), dirfd, base.c_str()) != 0) err = errno;
  if (err) {
    ::unlinkat(dirfd, temp.c_str(), 0);
    ::close(dirfd);
    return fail(err == EISDIR ? std::string("it is a folder") : std::strerror(err));
  }
  // The rename is durable with its folder; the file is whole either way.
  ::fsync(dirfd);
  ::close(dirfd);
  return true;
}

}  // namespace cli
