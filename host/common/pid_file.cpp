// The running instance of a device folder, checked against /proc so a stale
// lock file (a crash, a reused pid) names nobody.
#include "host/common/pid_file.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "host/common/instance_lock.h"

namespace today {
namespace {

pid_t PidInLockFile(const std::string& root) {
  std::ifstream in(root + "/" + kInstanceLockName);
  long pid = 0;
  if (!(in >> pid) || pid <= 0) return 0;
  return pid_t(pid);
}

// True when /proc names `pid` a norvane-today (its executable's file name;
// the kernel keeps 15 characters of it in comm).
bool IsTodayProcess(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name == std::string("norvane-today").substr(0, 15);
}

}  // namespace

pid_t RunningTodayPid(const std::string& root) {
  pid_t pid = PidInLockFile(root);
  if (pid == 0 || (kill(pid, 0) != 0 && errno != EPERM)) return 0;
  return IsTodayProcess(pid) ? pid : 0;
}

std::string RunningTodayNote(const std::string& root) {
  if (RunningTodayPid(root) == 0) return {};
  std::ifstream in(root + "/" + kInstanceLockName);
  std::string pid, note;
  std::getline(in, pid);
  std::getline(in, note);
  return note;
}

}  // namespace today
