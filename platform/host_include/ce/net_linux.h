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
  // A count that moves whenever connectTarget's answer may have changed;
  // set, a listing asks connectTarget only when it moved since the last
  // asking. Unset: connectTarget is asked at every listing.
  std::function<uint64_t()> connectTargetChanges;
  // Told of every failed hang-up or connect (the message also goes to
  // standard error), on the thread that ran it; unset: standard error only.
  std::function<void(const std::string&)> onFailure;
  // Called on the service's own thread, as soon as a notification shows the
  // watched entry's link up and counted (so the host can have it polled at
  // once); unset: nobody is told.
  std::function<void()> onWatchedUp;
  // Monotonic milliseconds; unset: the system's monotonic clock.
  std::function<uint64_t()> clockMs;
  // Learn link changes from the kernel's notifications (only with the real
  // /sys); false: rescan the tree at every look.
  bool linkEvents = true;
  // Where SaveLinuxBaseline keeps the counting baseline across restarts
  // (empty: nowhere), and where this boot's identity is read.
  std::string baselineFile;
  std::string bootIdPath = "/proc/sys/kernel/random/boot_id";
  // The save the baseline goes with stores traffic in whole units of this
  // many bytes: what a save did not hold of a total is carried over to the
  // restarted count, so restarts neither lose nor add the part of a unit.
  uint32_t savedUnitBytes = 1;
  // Likewise its session time in whole units of this many milliseconds: a
  // restarted count's time goes on from the last whole unit the save held.
  uint32_t savedUnitMs = 1;
};

// A new Linux backend with these options (nothing is installed).
std::shared_ptr<Services> CreateLinuxServices(const LinuxOptions& options);
// Creates the Linux backend and makes it the device's network services.
void InstallLinuxServices(const LinuxOptions& options);
// Creates the Linux backend, makes it the device's network services and
// answers it (for the host's baseline calls below).
std::shared_ptr<Services> InstallNewLinuxServices(const LinuxOptions& options);

// The 64-bit totals behind a connection's (wrapping) 32-bit statistics, for
// hosts and tests: bytes received and sent since the backend first saw the
// link up. False for a handle that is not a connection being counted, or a
// backend that is not the Linux one.
// Writes the baseline of the counted links, as it stood at their last
// statistics answer, atomically to LinuxOptions::baselineFile, tagged with
// `saveTag` (the identity of the save it goes with, which is about to land);
// the baseline of the save before is kept beside it, so whichever of the two
// saves is in place at the next start finds its own. False when it cannot
// be written (the next start then counts from its first look).
bool SaveLinuxBaseline(const std::shared_ptr<Services>& backend, const std::string& saveTag);
// At start, before the first look: takes up the baseline saved with the save
// `currentTag` names, on this boot. A link then counts from it when it is
// the same instance (ifindex) and its counters have not fallen. False when
// there is none.
bool RestoreLinuxBaseline(const std::shared_ptr<Services>& backend, const std::string& currentTag);

// Takes the link `name` down as a hang-up does (nmcli, else ip), in the
// background: for a host that learns the link's traffic is cut already (a
// spent kernel quota). False for a name no tool is given, or another backend.
bool HangUpLinuxLink(const std::shared_ptr<Services>& backend, const std::string& name);

// How many link instances, links and counts the Linux backend remembers
// (0 for another backend): for tests that what is gone is forgotten.
size_t RememberedLinuxInstances(const std::shared_ptr<Services>& backend);

// While one lives, this thread's calls to the Linux backend only look: they
// are not the item's, so they take no ended period's figures in and count
// as no statistics answer (a host showing the session beside the item).
// With `itemsLook`, a listing and a link's statistics answer from what the
// item's own last listing and counter reading saw, without reading the
// kernel or asking the host, when the item has looked since the last such
// answer; otherwise they read afresh (for a host painting beside the item
// right after its poll: a paint costs no reading of its own).
void BeginLinuxObserving(bool itemsLook = false);
// Ends the innermost; `outerItemsLook` is the enclosing scope's choice.
void EndLinuxObserving(bool outerItemsLook = false);
bool LinuxObservingTakesItemsLook();
class LinuxObserverScope {
 public:
  explicit LinuxObserverScope(bool itemsLook = false) : outer_(LinuxObservingTakesItemsLook()) {
    BeginLinuxObserving(itemsLook);
  }
  ~LinuxObserverScope() { EndLinuxObserving(outer_); }
  LinuxObserverScope(const LinuxObserverScope&) = delete;
  LinuxObserverScope& operator=(const LinuxObserverScope&) = delete;

 private:
  bool outer_;
};

}  // namespace ce::net
