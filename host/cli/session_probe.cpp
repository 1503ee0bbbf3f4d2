// The running meter and the interface's flags.
#include "host/cli/session_probe.h"

#include <net/if.h>

#include <fstream>

#include "host/common/pid_file.h"

namespace cli {
namespace {

bool InterfaceUpAndRunning(const std::string& interface) {
  // The name becomes one component of a path under /sys/class/net, so a slash or a leading dot is
  // refused.
  if (interface.empty() || interface.find('/') != std::string::npos || interface[0] == '.') return false;
  std::ifstream in("/sys/class/net/" + interface + "/flags");
  unsigned long flags = 0;
  // The stream reads hex with its 0x prefix. An interface that does not exist fails here too.
  if (!(in >> std::hex >> flags)) return false;
  return (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
}

}  // namespace

bool SessionRunning(const std::string& root, const std::string& interface) {
  return today::RunningTodayPid(root) != 0 && InterfaceUpAndRunning(interface);
}

}  // namespace cli
