// The device folder as the kernel sees it: the open folder and phone paths
// mapped to relative host paths beneath it, without heap for the usual path.
#include "kernel/device_folder.h"

#include <atomic>

#include "kernel/utf.h"

namespace ce::device::internal {
namespace {
std::atomic<int> g_rootFd{-1};
}  // namespace

int RootFd() { return g_rootFd; }
void SetRootFd(int fd) { g_rootFd = fd; }

void HostPath::clear() {
  size_ = 0;
  fixed_[0] = '\0';
  heap_.clear();
}

void HostPath::GrowBy(char c) {
  if (heap_.empty()) heap_.assign(fixed_, size_);
  heap_.push_back(c);
  ++size_;
}

namespace {

// Appends `in` as UTF-8; false for a lone surrogate (it cannot name a host
// file).
bool AppendUtf8(std::u16string_view in, HostPath* out) {
  for (size_t i = 0; i < in.size();) {
    if (in[i] < 0x80) {  // ASCII is its own byte
      out->push_back(char(in[i++]));
      continue;
    }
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

}  // namespace ce::device::internal
