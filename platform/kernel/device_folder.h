// The device folder as the kernel's file and registry services see it: the
// open folder, phone paths mapped beneath it, and the hooks that Boot and
// Shutdown run in those services. Internal to the platform.
#pragma once

#include <limits.h>

#include <string>
#include <string_view>


namespace ce::device::internal {

// The open device folder, or -1 when the device is not booted.
int RootFd();
void SetRootFd(int fd);
// A relative host path built in place: PATH_MAX bytes of its own, so a
// file operation costs no heap; a longer path (which the host refuses by
// name anyway) moves to the heap, so every path keeps its exact outcome.
class HostPath {
 public:
  HostPath() = default;
  HostPath(const HostPath&) = delete;
  HostPath& operator=(const HostPath&) = delete;

  void clear();
  void push_back(char c) {
    if (heap_.empty() && size_ + 1 < sizeof fixed_) {
      fixed_[size_++] = c;
      fixed_[size_] = '\0';
      return;
    }
    GrowBy(c);
  }
  // Always terminated by a NUL.
  const char* c_str() const { return heap_.empty() ? fixed_ : heap_.c_str(); }
  char* data() { return heap_.empty() ? fixed_ : heap_.data(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {c_str(), size_}; }

 private:
  void GrowBy(char c);  // the path outgrew fixed_, or has already

  char fixed_[PATH_MAX] = {};
  std::string heap_;  // used once the path outgrows fixed_
  size_t size_ = 0;
};

// Turns a phone path into a relative host path of "/"-separated UTF-8
// components ("windows/nv.need"; "" for the root). False for a path that
// would leave the device folder or cannot name a host file.
bool ResolvePhonePath(std::u16string_view phonePath, HostPath* rel);
bool ResolvePhonePath(std::u16string_view phonePath, std::string* rel);
// The folder of a relative host path: what precedes its last "/" ("" when
// there is none).
std::string_view FolderOf(std::string_view rel);

}  // namespace ce::device::internal

namespace ce::kernel {

// Registry: loads every hive of the device folder (false with a message
// naming the file and line); unloading forgets them.
bool LoadRegistry(std::string* error);
void UnloadRegistry();
// Simulation records (message boxes, debug output, answers): emptied.
void ResetMessageBoxes();
void ResetDebugOutput();
// Keeps one debug text for tests (the simulated device's debug output).
void RecordDebugOutput(const std::u16string& text);
void ResetRegistryFaults();

}  // namespace ce::kernel
