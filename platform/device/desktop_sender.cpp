// The real device's default notice sender: the freedesktop notification
// service of the session bus, reached through libnotify, which is loaded
// only when the first notice goes out (the platform does not link it, and a
// machine without it simply shows no bubbles).
#include "device/desktop_sender.h"

#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel/utf.h"
#include "runtime/device_config.h"

namespace ce::device {
namespace {

// ---- libnotify, loaded at run time -----------------------------------------

// The few entry points used, declared here with the shapes libnotify
// documents (gboolean is an int, a GError starts with a domain and a code
// before its message).
struct GlibError {
  uint32_t domain;
  int code;
  char* message;
};
struct LibNotify {
  bool loaded = false;
  bool ready = false;  // notify_init succeeded
  int (*init)(const char*) = nullptr;
  void* (*create)(const char*, const char*, const char*) = nullptr;
  void (*setUrgency)(void*, int) = nullptr;
  int (*show)(void*, GlibError**) = nullptr;
  void (*unref)(void*) = nullptr;
  void (*freeError)(GlibError*) = nullptr;
};

template <typename Fn>
bool Resolve(void* lib, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(dlsym(lib, name));
  return *fn != nullptr;
}

// Loads libnotify once and names this program to it. Only the delivery
// thread calls it, so libnotify is only ever used from one thread at a time.
// The handle is never closed: glib does not support being unloaded.
LibNotify* LoadLibNotify() {
  static LibNotify lib;
  if (lib.loaded) return lib.ready ? &lib : nullptr;
  lib.loaded = true;
  void* handle = dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  bool found = Resolve(handle, "notify_init", &lib.init) && Resolve(handle, "notify_notification_new", &lib.create) &&
               Resolve(handle, "notify_notification_set_urgency", &lib.setUrgency) &&
               Resolve(handle, "notify_notification_show", &lib.show) && Resolve(handle, "g_object_unref", &lib.unref) &&
               Resolve(handle, "g_error_free", &lib.freeError);
  lib.ready = found && lib.init(program_invocation_short_name) != 0;
  return lib.ready ? &lib : nullptr;
}

// Says why a notice was not shown, where the device puts its debug output.
void TellNotShown(const std::string& why) {
  std::u16string text;
  if (ce::kernel::Utf8ToUtf16(why, &text)) ce::config::Config().EmitDebugOutput(text);
}

bool SendThroughLibNotify(const DesktopNotice& notice) {
  LibNotify* lib = LoadLibNotify();
  if (!lib) return false;
  void* n = lib->create(notice.title.c_str(), notice.text.c_str(),
                        notice.warning ? "dialog-warning" : "dialog-information");
  if (!n) return false;
  // A warning (a limit reached) is critical: it stays until it is seen.
  // Other bubbles are normal and expire as the desktop's own do.
  lib->setUrgency(n, notice.warning ? 2 : 1);
  GlibError* error = nullptr;
  bool shown = lib->show(n, &error) != 0;
  if (error) {
    TellNotShown(std::string("notification not shown: ") + error->message);
    lib->freeError(error);
  }
  lib->unref(n);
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
