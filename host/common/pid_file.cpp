// The running instance of a device folder, checked against /proc so a stale
// lock file (a crash, a reused pid) names nobody.
#include "host/common/pid_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/common/instance_lock.h"

namespace today {
namespace {

// True when /proc names `pid` a norvane-today (its executable's file name;
// the kernel keeps 15 characters of it in comm).
bool IsTodayProcess(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name == std::string("norvane-today").substr(0, 15);
}

// The process that holds the instance lock on `root` as the kernel lists it
// (/proc/locks: "N: FLOCK ADVISORY WRITE PID MAJ:MIN:INODE 0 EOF"), for a
// folder whose pid file was removed or replaced; 0 when none is listed.
pid_t LockHolderPid(const std::string& root) {
  struct stat folder{};
  if (stat(root.c_str(), &folder) != 0) return 0;
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(folder.st_dev), minor(folder.st_dev),
                static_cast<unsigned long long>(folder.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream words(line);
    std::string number, kind, advisory, mode, pid, file;
    if (!(words >> number >> kind) || kind != "FLOCK" || !(words >> advisory >> mode >> pid >> file)) continue;
    long value = 0;
    auto [end, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
    if (mode == "WRITE" && file == wanted && ec == std::errc() && end == pid.data() + pid.size() && value > 0)
      return pid_t(value);
  }
  return 0;
}

}  // namespace

namespace {

// The lock file's text (at most `room` - 1 bytes), read only from a plain
// file, never blocking nor following a link; empty otherwise.
std::string LockFileText(const std::string& root) {
  const std::string path = root + "/" + kInstanceLockName;
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  struct stat st{};
  char text[1024];
  ssize_t n = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? pread(fd, text, sizeof text, 0) : -1;
  close(fd);
  return n > 0 ? std::string(text, size_t(n)) : std::string();
}

}  // namespace

pid_t PidInLockFile(const std::string& root) {
  const std::string text = LockFileText(root);
  const char* begin = text.data();
  const char* stop = begin + text.size();
  long pid = 0;
  auto [end, ec] = std::from_chars(begin, stop, pid);
  if (ec != std::errc() || end == begin || pid <= 0 || pid > 0x3fffffff) return 0;
  while (end < stop && *end == ' ') ++end;
  return end == stop || *end == '\n' ? pid_t(pid) : 0;  // a note may follow the pid's line
}

pid_t RunningTodayPid(const std::string& root) {
  for (pid_t pid : {PidInLockFile(root), LockHolderPid(root)}) {
    if (pid == 0 || (kill(pid, 0) != 0 && errno != EPERM)) continue;
    if (IsTodayProcess(pid)) return pid;
  }
  return 0;
}

std::string RunningTodayNote(const std::string& root) {
  if (RunningTodayPid(root) == 0) return {};
  std::istringstream in(LockFileText(root));
  std::string pid, note;
  std::getline(in, pid);
  std::getline(in, note);
  return note;
}

}  // namespace today
