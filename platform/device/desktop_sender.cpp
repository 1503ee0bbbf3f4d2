// The real device's default notice sender: the freedesktop notification
// service of the session bus, reached through the desktop notice library
// (notify/, built against libnotify), which is loaded only when the first
// notice goes out: the platform does not link libnotify, and a machine
// without it simply shows no bubbles.
#include "device/desktop_sender.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/plugin_path.h"
#include "kernel/utf.h"
#include "notify/notify_calls.h"
#include "runtime/device_config.h"

namespace ce::device {
namespace {

// The desktop notice library, loaded once, on the delivery thread; null
// when it cannot be (no libnotify on this machine). Never unloaded: glib
// does not support being unloaded.
const ce::notify::NotifyCalls* LoadNotifyLibrary() {
  static const ce::notify::NotifyCalls* calls = [] {
    std::string path = ce::device::internal::PluginPath(ce::notify::kNotifyLibrary);
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = library ? reinterpret_cast<const ce::notify::NotifyCalls* (*)()>(
                               dlsym(library, ce::notify::kNotifyCallsSymbol))
                         : nullptr;
    return entry ? entry() : nullptr;
  }();
  return calls;
}

// Says why a notice was not shown, where the device puts its debug output.
void TellNotShown(const std::string& why) {
  std::u16string text;
  if (ce::kernel::Utf8ToUtf16(why, &text)) ce::config::Config().EmitDebugOutput(text);
}

bool SendThroughLibNotify(const DesktopNotice& notice) {
  const ce::notify::NotifyCalls* lib = LoadNotifyLibrary();
  if (!lib) return false;
  std::string why;
  // A warning (a limit reached) is critical: it stays until it is seen.
  // Other bubbles are normal and expire as the desktop's own do.
  const int urgency = notice.warning ? 2 : 1;
  bool shown = lib->show(notice.title.c_str(), notice.text.c_str(),
                         notice.warning ? "dialog-warning" : "dialog-information", urgency, &why);
  if (!why.empty()) TellNotShown("notification not shown: " + why);
  return shown;
}

bool IsSocket(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

namespace internal {

bool SendToDesktop(const DesktopNotice& notice) {
  if (!SessionBusAvailable()) {
    TellNotShown("notification (no session bus): " + notice.title + ": " + notice.text);
    return false;
  }
  return SendThroughLibNotify(notice);
}

}  // namespace internal

bool SessionBusAvailable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime == '/' && IsSocket(std::string(runtime) + "/bus");
}

}  // namespace ce::device
