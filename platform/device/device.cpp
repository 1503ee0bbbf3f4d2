// The device: Boot chooses its configuration (simulated or real), prepares
// its folder on the host and loads the registry; Shutdown closes every
// handle. MapPath maps a phone path beneath the folder for the hosts.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "device/desktop_notices.h"
#include "kernel/utf.h"
#include "ce/gdi_debug.h"
#include "ce/ui_host.h"
#include "kernel/device_folder.h"
#include "kernel/fileio.h"
#include "kernel/handles.h"
#include "runtime/device_config.h"

namespace ce::device {
namespace {

namespace fio = ce::kernel::fileio;

std::atomic<bool> g_booted{false};
std::string g_root;

// Creates `path` and its missing parents; true when it is a folder then.
bool MakeFolders(const std::string& path, std::string* error) {
  std::string sofar;
  size_t start = 0;
  if (!path.empty() && path[0] == '/') sofar = "/", start = 1;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) {
      sofar += part;
      if (fio::MakeDir(AT_FDCWD, sofar.c_str(), 0755) != 0 && errno != EEXIST) {
        *error = "cannot create the device folder " + sofar + ": " + std::strerror(errno);
        return false;
      }
      sofar += "/";
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

bool MakeSubfolder(int rootfd, const char* name, std::string* error) {
  if (fio::MakeDir(rootfd, name, 0755) == 0) return true;
  struct stat st{};
  if (errno == EEXIST && fio::Stat(rootfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) return true;
  *error = g_root + "/" + name + ": cannot create the folder: " + std::strerror(errno == EEXIST ? ENOTDIR : errno);
  return false;
}

}  // namespace

bool Boot(const Options& options, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  if (g_booted) {
    *error = "the device is already booted";
    return false;
  }
  // The one place that picks the configuration; nothing else asks which
  // device it runs on.
  auto& config = options.kind == Kind::Real ? ce::config::RealConfig() : ce::config::SimulatedConfig();
  std::string root = options.root.empty() ? config.DefaultRoot() : options.root;
  if (root.empty()) {
    *error = "no device folder given";
    return false;
  }
  fio::ResetCounters();
  if (!MakeFolders(root, error)) return false;
  if (!fio::RealPath(root, &g_root)) {
    *error = "cannot resolve the device folder " + root + ": " + std::strerror(errno);
    return false;
  }
  int fd = fio::Open(AT_FDCWD, g_root.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    *error = "cannot open the device folder " + g_root + ": " + std::strerror(errno);
    return false;
  }
  if (!MakeSubfolder(fd, "windows", error) || !MakeSubfolder(fd, "My Documents", error) ||
      !MakeSubfolder(fd, "registry", error)) {
    fio::Close(fd);
    return false;
  }
  internal::SetRootFd(fd);
  ce::config::UseConfig(config);
  config.Start(options.debugToStderr);
  ce::kernel::ResetMessageBoxes();
  ce::kernel::ResetDebugOutput();
  ce::kernel::ResetRegistryFaults();
  ce::sim::ClearBubbles();
  if (!ce::kernel::LoadRegistry(error)) {
    internal::SetRootFd(-1);
    fio::Close(fd);
    return false;
  }
  g_booted = true;
  return true;
}

void Shutdown() {
  if (!g_booted) return;
  // Windows, timers and queued messages go with the device, so the next boot
  // starts with an empty screen.
  ce::sim::ResetWindowSystem();
  ce::device::internal::StopDesktopNotices();  // bubbles still queued go out first
  ce::kernel::ReleaseAllHandles();
  ce::kernel::UnloadRegistry();
  int fd = internal::RootFd();
  internal::SetRootFd(-1);
  if (fd >= 0) fio::Close(fd);
  g_booted = false;
}

bool Booted() { return g_booted; }
const std::string& Root() { return g_root; }

bool MapPath(const std::u16string& phonePath, std::string* hostPath) {
  std::string rel;
  if (!g_booted || !internal::ResolvePhonePath(phonePath, &rel)) return false;
  std::string full = rel.empty() ? g_root : g_root + "/" + rel;
  // A symlink on the way may lead out: the deepest existing folder on the
  // path must resolve beneath the device folder.
  std::string probe = full, canonical;
  while (!fio::RealPath(probe, &canonical)) {
    if (errno != ENOENT && errno != ENOTDIR) return false;
    size_t slash = probe.rfind('/');
    if (slash == std::string::npos || probe.size() <= g_root.size()) return false;
    probe.resize(slash);
  }
  if (canonical != g_root && canonical.compare(0, g_root.size() + 1, g_root + "/") != 0) return false;
  if (hostPath) *hostPath = full;
  return true;
}

}  // namespace ce::device
