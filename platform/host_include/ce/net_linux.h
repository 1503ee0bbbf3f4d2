// The real device's network services on Linux: the machine's interfaces as
// the remote access service's entries and connections, the kernel's counters
// as link statistics, NetworkManager (nmcli) or iproute2 (ip) to connect and
// hang up, and ModemManager (mmcli) as the telephony line's signal level.
// This is the host side: a host creates the backend with its options and
// installs it; the item only sees ce/ras.h, ce/connmgr.h and ce/tapi.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ce/ras.h"

namespace ce::net {

class Services;

struct LinuxOptions {
  // Where the kernel's tables are: <sysfsRoot>/class/net, <procRoot>/net/route.
  // Tests point these at fixture folders.
  std::string sysfsRoot = "/sys";
  std::string procRoot = "/proc";
  // The loopback interface is neither an entry nor a connection unless asked.
  bool includeLoopback = false;
  // Folders searched, in order, for nmcli, ip and mmcli (absolute paths only).
  std::vector<std::string> toolDirs = {"/usr/bin", "/bin", "/usr/sbin", "/sbin"};
  // Use NetworkManager / ModemManager when their tools are found and the
  // services answer; false: never ask them.
  bool useNetworkManager = true;
  bool useModemManager = true;
  // Time limit of one tool run (listing, hanging up); a run still going
  // after it is killed. Bringing a connection up may take connectTimeoutMs.
  uint32_t commandTimeoutMs = 5000;
  uint32_t connectTimeoutMs = 30000;
  // How long RasHangUp waits for its command before answering 0 and letting
  // it finish in the background.
  uint32_t hangUpWaitMs = 500;
  // The entry a connect request brings up (the watched entry), asked at every
  // MapUrlToDestination; empty or unset: the interface of the default route.
  std::function<std::u16string()> connectTarget;
  // Monotonic milliseconds; unset: the system's monotonic clock.
  std::function<uint64_t()> clockMs;
};

// A new Linux backend with these options (nothing is installed).
std::shared_ptr<Services> CreateLinuxServices(const LinuxOptions& options);
// Creates the Linux backend and makes it the device's network services.
void InstallLinuxServices(const LinuxOptions& options);

// The 64-bit totals behind a connection's (wrapping) 32-bit statistics, for
// hosts and tests: bytes received and sent since the backend first saw the
// link up. False for a handle that is not a connection being counted, or a
// backend that is not the Linux one.
bool GetLinuxLinkTotals(const std::shared_ptr<Services>& backend, HRASCONN connection,
                        uint64_t* received, uint64_t* sent);

}  // namespace ce::net
