// How the Linux backend tells of a failed hang-up or connect: standard error
// for the terminal, and the host's callback, so a window can show it too.
#include <cstdio>

#include "net/linux_services.h"

namespace ce::linuxnet {

void LinuxServices::ReportFailure(const std::string& message) const {
  std::fputs(message.c_str(), stderr);
  if (options_.onFailure) options_.onFailure(message);
}

}  // namespace ce::linuxnet
