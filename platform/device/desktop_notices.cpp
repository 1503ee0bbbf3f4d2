// Delivering shell bubbles on the real device: one delivery thread per queue
// sends the notices in order through the chosen sender; the default sender
// is the freedesktop notification service, reached through libnotify, which
// is loaded only when the first notice goes out (the platform does not link
// it, and a machine without it simply shows no bubbles).
#include "device/desktop_notices.h"

#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "device/device_internal.h"

namespace ce::device {
namespace {

constexpr size_t kMaxWaiting = 64;
constexpr auto kDrainWait = std::chrono::seconds(2);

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

bool SendThroughLibNotify(const DesktopNotice& notice) {
  LibNotify* lib = LoadLibNotify();
  if (!lib) return false;
  void* n = lib->create(notice.title.c_str(), notice.text.c_str(),
                        notice.warning ? "dialog-warning" : "dialog-information");
  if (!n) return false;
  lib->setUrgency(n, 1);  // normal: the bubble expires as the desktop's own do
  GlibError* error = nullptr;
  bool shown = lib->show(n, &error) != 0;
  if (error) {
    if (internal::DebugToStderr()) std::fprintf(stderr, "notification not shown: %s\n", error->message);
    lib->freeError(error);
  }
  lib->unref(n);
  return shown;
}

bool IsSocket(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The default sender: nothing without a session bus, so that no bus is ever
// started on the user's behalf.
bool SendToDesktop(const DesktopNotice& notice) {
  if (!SessionBusAvailable()) {
    if (internal::DebugToStderr())
      std::fprintf(stderr, "notification (no session bus): %s: %s\n", notice.title.c_str(), notice.text.c_str());
    return false;
  }
  return SendThroughLibNotify(notice);
}

// ---- The queue and its thread ----------------------------------------------

struct NoticeQueue {
  std::mutex mutex;
  std::condition_variable wake;  // a notice came, or stop
  std::condition_variable idle;  // the queue ran empty
  std::deque<DesktopNotice> waiting;  // guarded by mutex
  bool sending = false;               // guarded by mutex
  bool stop = false;                  // guarded by mutex
};

std::mutex g_mutex;
std::shared_ptr<NoticeQueue> g_queue;  // guarded by g_mutex
NoticeSender g_sender;                 // guarded by g_mutex; empty: SendToDesktop

NoticeSender CurrentSender() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_sender ? g_sender : NoticeSender(SendToDesktop);
}

// The delivery thread: owns its queue through the shared pointer, so it may
// outlive the device's shutdown while a send is stuck.
void Deliver(std::shared_ptr<NoticeQueue> q) {
  std::unique_lock<std::mutex> lock(q->mutex);
  for (;;) {
    q->wake.wait(lock, [&] { return q->stop || !q->waiting.empty(); });
    if (q->waiting.empty()) return;  // stopping with nothing left
    DesktopNotice notice = std::move(q->waiting.front());
    q->waiting.pop_front();
    q->sending = true;
    lock.unlock();
    CurrentSender()(notice);
    lock.lock();
    q->sending = false;
    if (q->waiting.empty()) q->idle.notify_all();
    if (q->stop) return;
  }
}

}  // namespace

void SetNoticeSender(NoticeSender sender) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sender = std::move(sender);
}

bool SessionBusAvailable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime == '/' && IsSocket(std::string(runtime) + "/bus");
}

namespace internal {

void PostDesktopNotice(DesktopNotice notice) {
  std::shared_ptr<NoticeQueue> q;
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_queue) {
      g_queue = std::make_shared<NoticeQueue>();
      start = true;
    }
    q = g_queue;
  }
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    if (q->waiting.size() >= kMaxWaiting) return;
    q->waiting.push_back(std::move(notice));
  }
  q->wake.notify_one();
  if (!start) return;
  try {
    std::thread(Deliver, q).detach();
  } catch (const std::system_error&) {
    // No thread to be had: this queue is given up (its notices are not
    // shown) and the next notice tries again.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_queue == q) g_queue.reset();
  }
}

void StopDesktopNotices() {
  std::shared_ptr<NoticeQueue> q;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    q = std::move(g_queue);
    g_queue.reset();
  }
  if (!q) return;
  std::unique_lock<std::mutex> lock(q->mutex);
  q->idle.wait_for(lock, kDrainWait, [&] { return q->waiting.empty() && !q->sending; });
  q->stop = true;
  q->waiting.clear();
  q->wake.notify_all();
}

}  // namespace internal
}  // namespace ce::device
