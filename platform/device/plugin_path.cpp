// The platform's plugins live beside it.
#include "device/plugin_path.h"

#include <dlfcn.h>
#include <unistd.h>

namespace ce::device::internal {

std::string PluginPath(const char* file) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&PluginPath), &info) && info.dli_fname) {
    std::string self = info.dli_fname;
    size_t slash = self.rfind('/');
    if (slash != std::string::npos) {
      std::string beside = self.substr(0, slash + 1) + file;
      if (access(beside.c_str(), F_OK) == 0) return beside;
    }
  }
  return file;
}

}  // namespace ce::device::internal
