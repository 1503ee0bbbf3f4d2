// The device folder's instance lock (see instance_lock.h): flock on a file
// in the folder, whose text is the holder's pid for the refusal's message.
#include "host/common/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace today {
namespace {

int g_lockFd = -1;  // open for the process's life once taken

// The pid the holder wrote; it writes right after taking the lock, so an
// empty file is given a moment to fill. Empty when there is none.
std::string HolderPid(int fd) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    char text[32] = {};
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n > 0) {
      std::string pid(text, size_t(n));
      pid.erase(std::min(pid.find('\n'), pid.size()));  // a note may follow the pid's line
      while (!pid.empty() && pid.back() == ' ') pid.pop_back();
      if (!pid.empty()) return pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

}  // namespace

bool LockDeviceFolder(const std::string& root, std::string* error) {
  if (g_lockFd >= 0) return true;
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  const std::string path = root + "/" + kInstanceLockName;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // A folder this user may not write still locks through a lock file read
  // only, so that the start goes on to say what cannot be written.
  const int openError = errno;
  const bool readOnly = fd < 0 && (openError == EACCES || openError == EROFS);
  if (readOnly) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *error = "cannot make the lock file " + path + ": " + std::strerror(openError);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    if (err == EWOULDBLOCK) {
      std::string pid = HolderPid(fd);
      *error = "the device folder " + root + " is in use by another instance" +
               (pid.empty() ? std::string() : " (pid " + pid + ")");
    } else {
      *error = "cannot lock the device folder " + root + ": " + std::strerror(err);
    }
    close(fd);
    return false;
  }
  // Without the pid (a read-only lock file, a failed write) the lock holds
  // all the same; only a refused second instance's message lacks the pid.
  const std::string pid = std::to_string(getpid()) + "\n";
  if (!readOnly && ftruncate(fd, 0) == 0) {
    [[maybe_unused]] ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
  }
  g_lockFd = fd;
  return true;
}

void NoteInLockFile(const std::string& note) {
  if (g_lockFd < 0) return;
  std::string text = std::to_string(getpid()) + "\n";
  if (!note.empty()) text += note + "\n";
  // Written over the old text, then cut to it: never a moment without the pid.
  if (pwrite(g_lockFd, text.data(), text.size(), 0) == ssize_t(text.size())) {
    [[maybe_unused]] int cut = ftruncate(g_lockFd, off_t(text.size()));
  }
}

}  // namespace today
