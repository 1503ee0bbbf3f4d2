// The device: its configuration, its folder on the host and the mapping of
// phone paths beneath that folder. Boot prepares the folder and loads the
// registry; Shutdown closes every handle.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/device_folder.h"
#include "kernel/fileio.h"
#include "kernel/handles.h"
#include "kernel/utf.h"
#include "ce/gdi_debug.h"
#include "ce/ui_host.h"

namespace ce::device {
namespace {

namespace fio = ce::kernel::fileio;

std::atomic<bool> g_booted{false};
std::atomic<int> g_rootFd{-1};
Kind g_kind = Kind::Simulated;
bool g_debugToStderr = false;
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

std::string DefaultRoot() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/norvane/device";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/norvane/device";
  return "";
}

}  // namespace

bool Boot(const Options& options, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  if (g_booted) {
    *error = "the device is already booted";
    return false;
  }
  std::string root = options.root;
  if (root.empty() && options.kind == Kind::Real) root = DefaultRoot();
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
  g_kind = options.kind;
  g_debugToStderr = options.debugToStderr;
  if (!MakeSubfolder(fd, "windows", error) || !MakeSubfolder(fd, "My Documents", error) ||
      !MakeSubfolder(fd, "registry", error)) {
    fio::Close(fd);
    return false;
  }
  g_rootFd = fd;
  ce::kernel::ResetClock(g_kind);
  ce::kernel::ResetMessageBoxes();
  ce::kernel::ResetDebugOutput();
  ce::kernel::ResetRegistryFaults();
  if (!ce::kernel::LoadRegistry(error)) {
    g_rootFd = -1;
    fio::Close(fd);
    return false;
  }
  // Tests and scenarios read what the simulated device drew.
  ce::gdi::EnableDrawLog(g_kind == Kind::Simulated);
  g_booted = true;
  return true;
}

void Shutdown() {
  if (!g_booted) return;
  // Windows, timers and queued messages go with the device, so the next boot
  // starts with an empty screen.
  ce::sim::ResetWindowSystem();
  ce::kernel::ReleaseAllHandles();
  ce::kernel::UnloadRegistry();
  int fd = g_rootFd.exchange(-1);
  if (fd >= 0) fio::Close(fd);
  g_booted = false;
}

bool Booted() { return g_booted; }
Kind CurrentKind() { return g_kind; }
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

namespace internal {

int RootFd() { return g_rootFd; }
bool DebugToStderr() { return g_debugToStderr; }

void HostPath::clear() {
  size_ = 0;
  fixed_[0] = '\0';
  heap_.clear();
}

void HostPath::push_back(char c) {
  if (heap_.empty() && size_ + 1 < sizeof fixed_) {
    fixed_[size_++] = c;
    fixed_[size_] = '\0';
    return;
  }
  if (heap_.empty()) heap_.assign(fixed_, size_);
  heap_.push_back(c);
  ++size_;
}

namespace {

// Appends `in` as UTF-8; false for a lone surrogate (it cannot name a host
// file).
bool AppendUtf8(std::u16string_view in, HostPath* out) {
  for (size_t i = 0; i < in.size();) {
    char32_t c;
    if (!ce::kernel::NextCodePoint(in, &i, &c)) return false;
    char bytes[4];
    size_t n = ce::kernel::EncodeUtf8(c, bytes);
    for (size_t k = 0; k < n; ++k) out->push_back(bytes[k]);
  }
  return true;
}

}  // namespace

bool ResolvePhonePath(std::u16string_view p, HostPath* rel) {
  // A drive ("C:") or a host path ("/etc/...") is not a phone path.
  if (!p.empty() && p[0] == u'/') return false;
  if (p.size() >= 2 && p[1] == u':') return false;
  // Each component goes straight into `rel`, without a list of parts.
  rel->clear();
  size_t start = 0;
  for (size_t i = 0; i <= p.size(); ++i) {
    char16_t c = i < p.size() ? p[i] : u'\\';
    if (c == 0) return false;
    if (c != u'\\' && c != u'/') continue;
    std::u16string_view part = p.substr(start, i - start);
    start = i + 1;
    if (part == u"..") return false;
    if (part.empty() || part == u".") continue;
    if (!rel->empty()) rel->push_back('/');
    if (!AppendUtf8(part, rel)) return false;
  }
  return true;
}

bool ResolvePhonePath(std::u16string_view p, std::string* rel) {
  HostPath path;
  if (!ResolvePhonePath(p, &path)) return false;
  rel->assign(path.view());
  return true;
}

std::string_view FolderOf(std::string_view rel) {
  size_t slash = rel.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : rel.substr(0, slash);
}

}  // namespace internal
}  // namespace ce::device
