// Reading and checking the --mqtt-auth file.
#include "host/mqtt/auth_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mqtt {
namespace {

// Far above any user and password a broker takes; a larger file is not one.
constexpr off_t kLargestFile = 64 * 1024;

}  // namespace

bool ParseAuthText(const std::string& text, Credentials* credentials, std::string* error) {
  size_t end = text.find('\n');
  std::string line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (end != std::string::npos && text.find_first_not_of("\r\n", end) != std::string::npos) {
    *error = "it holds more than one line; it takes one line, user:password";
    return false;
  }
  size_t colon = line.find(':');
  if (colon == std::string::npos) {
    *error = "its line is not user:password (no colon)";
    return false;
  }
  if (colon == 0) {
    *error = "its user is empty; the line is user:password";
    return false;
  }
  if (line.find('\0') != std::string::npos) {
    *error = "it holds a NUL character";
    return false;
  }
  credentials->given = true;
  credentials->user = line.substr(0, colon);
  credentials->password = line.substr(colon + 1);
  return true;
}

bool ReadAuthFile(const std::string& path, Credentials* credentials, std::string* error) {
  const std::string head = "--mqtt-auth " + path + ": ";
  // Never through a FIFO or a device: the open does not wait, the checks
  // are on what was opened.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *error = head + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = false;
  std::string text;
  if (fstat(fd, &st) != 0) {
    *error = head + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *error = head + "not a regular file";
  } else if (st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", unsigned(st.st_mode & 0777));
    *error = head + "others can read or change it (mode " + mode + "); make it private with chmod 600 " + path;
  } else if (st.st_size > kLargestFile) {
    *error = head + "too large for a user and a password";
  } else {
    text.resize(size_t(st.st_size));
    ssize_t got = 0;
    size_t have = 0;
    while (have < text.size() && (got = read(fd, text.data() + have, text.size() - have)) > 0) have += size_t(got);
    if (got < 0) {
      *error = head + std::strerror(errno);
    } else {
      text.resize(have);
      std::string why;
      ok = ParseAuthText(text, credentials, &why);
      if (!ok) *error = head + why;
    }
  }
  close(fd);
  return ok;
}

}  // namespace mqtt
