// The device folder's instance lock (see instance_lock.h): flock on the
// folder's own directory, which no other name can stand in for; the lock
// file beside the device's folders only tells the holder's pid.
#include "host/common/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "ce/save_file.h"
#include "host/common/pid_file.h"

namespace today {
namespace {

int g_lockFd = -1;  // the folder, open for the process's life once locked
int g_pidFd = -1;   // the pid file as made, kept open for notes in place

// The pid the holder tells; it writes it right after taking the lock, so a
// missing one is given a moment to appear. 0 when there is none.
pid_t HolderPid(const std::string& root) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (pid_t pid = PidInLockFile(root)) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

}  // namespace

bool LockDeviceFolder(const std::string& root, std::string* error) {
  if (g_lockFd >= 0) return true;
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open the device folder " + root + ": " + std::strerror(errno);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    close(fd);
    if (err == EWOULDBLOCK) {
      pid_t pid = HolderPid(root);
      *error = "the device folder " + root + " is in use by another instance" +
               (pid ? " (pid " + std::to_string(pid) + ")" : std::string());
    } else {
      *error = "cannot lock the device folder " + root + ": " + std::strerror(err);
    }
    return false;
  }
  // The pid file is made anew (a link or FIFO at its name is replaced, never
  // followed). Without it (a folder this user may not write) the lock holds
  // all the same; only a refused second instance's message lacks the pid.
  const std::string pid = std::to_string(getpid()) + "\n";
  bool replaced = false;
  ce::save::ReplaceWholeVia(fd, kInstanceLockTemporary, kInstanceLockName, pid, false, &replaced, &g_pidFd);
  if (!replaced) g_pidFd = -1;
  g_lockFd = fd;
  return true;
}

void NoteInLockFile(const std::string& note) {
  if (g_lockFd < 0) return;
  std::string text = std::to_string(getpid()) + "\n";
  if (!note.empty()) text += note + "\n";
  // Written in place over the file this process made (a full disk still
  // takes it), then cut: never a moment without the pid. A file no longer
  // of one name is not written.
  if (g_pidFd >= 0 && ce::save::CheckOwn(g_pidFd) == 0) ce::save::RewriteInPlace(g_pidFd, text, true);
}

}  // namespace today
