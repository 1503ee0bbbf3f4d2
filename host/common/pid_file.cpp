// The pid file: written at start, removed at a clean stop, checked against
// /proc so a stale file (a crash, a reused pid) names nobody.
#include "host/common/pid_file.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace today {
namespace {

pid_t PidInFile(const std::string& root) {
  std::ifstream in(root + "/" + kPidFileName);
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

bool WritePidFile(const std::string& root, std::string* error) {
  std::string path = root + "/" + kPidFileName, temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << getpid() << "\n";
    if (!out.flush()) {
      *error = temp + ": " + std::strerror(errno);
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    *error = path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

void RemovePidFile(const std::string& root) {
  if (PidInFile(root) == getpid()) std::remove((root + "/" + kPidFileName).c_str());
}

pid_t RunningTodayPid(const std::string& root) {
  pid_t pid = PidInFile(root);
  if (pid == 0 || (kill(pid, 0) != 0 && errno != EPERM)) return 0;
  return IsTodayProcess(pid) ? pid : 0;
}

}  // namespace today
