// Whole-file replacement of the meter's own small outputs.
#include "host/figures/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace figures {
namespace {

bool WriteAll(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool ReplaceWhole(const std::string& temp, const std::string& path, std::string_view text, std::string* error) {
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = temp + ": " + std::strerror(errno);
    return false;
  }
  int saved = WriteAll(fd, text) ? 0 : errno ? errno : EIO;
  if (::close(fd) != 0 && !saved) saved = errno;
  if (!saved && ::rename(temp.c_str(), path.c_str()) != 0) saved = errno;
  if (saved) {
    ::unlink(temp.c_str());
    *error = path + ": " + std::strerror(saved);
    return false;
  }
  return true;
}

}  // namespace figures
