// The real device's configuration: the system's clocks, free worker
// threads, an idle wait on the window system's queue (or the host's input
// source), message boxes shown once the host allows input and printed to
// standard error before that, debug output on standard error when asked. It
// keeps no record for tests: a long run holds no growing list.
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "ce/ui_host.h"
#include "device/desktop_notices.h"
#include "device/window_loader.h"
#include "ce/gdi_debug.h"
#include "kernel/utf.h"
#include "runtime/device_config.h"
#include "runtime/scheduler.h"
#include "user/box_ways.h"
#include "user/screen.h"
#include "user/wm.h"

namespace ce::real {
namespace {

int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Worker ends are announced here; waits look at the worker's state.
struct Threads {
  std::mutex mu;
  std::condition_variable cv;
};
Threads& Th() {
  // Never destroyed: a detached worker may end after exit began.
  static auto* t = new Threads;
  return *t;
}

std::atomic<bool> g_interactive{false};

class RealDevice final : public config::DeviceConfig {
 public:
  void Start(bool debugToStderr) override {
    bootMs_ = MonotonicMs();
    debugToStderr_ = debugToStderr;
    ce::gdi::EnableDrawLog(false);  // a long run keeps no growing record
  }
  std::string DefaultRoot() const override {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/norvane/device";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/norvane/device";
    return "";
  }

  uint64_t NowMs() const override { return uint64_t(MonotonicMs() - bootMs_.load()); }
  void LocalTime(SYSTEMTIME* time) const override;

  std::shared_ptr<sched::Worker> StartWorker(DWORD (*fn)(void*), void* param, DWORD id) override;
  void SleepMs(DWORD ms) override {
    if (ms == INFINITE) {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  DWORD WaitWorker(const std::shared_ptr<sched::Worker>& worker, DWORD ms) override;
  void ForgetWorkers() override {}

  void IdleWait(uint64_t seen) override {
    ce::screen::PresentIfPainted();
    ce::user::WaitForChange(seen);
  }
  int WaitInModalLoop(MSG* msg) override { return GetMessageW(msg, 0, 0, 0) > 0 ? 1 : 0; }
  LRESULT SendFromOtherThread(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    return ce::user::SendThroughUiQueue(hwnd, msg, wParam, lParam);
  }

  // Shown once the host has said that someone can answer, else printed.
  int PresentMessageBox(const config::BoxCall& box) override {
    return box.onUiThread && g_interactive.load() ? ce::user::ShowBoxWindow(box, false) : ce::user::PrintBox(box);
  }
  void EmitDebugOutput(const std::u16string& text) override {
    if (!debugToStderr_) return;
    std::string utf8 = ce::kernel::Utf16ToUtf8Lossy(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    if (utf8.empty() || utf8.back() != '\n') std::fputc('\n', stderr);
  }
  bool OpenScreenWindow(const sdl::ScreenOptions& options, std::string* error) override {
    return ce::device::internal::OpenWindowLibraryScreen(options, error);
  }
  void DeliverBubble(const std::u16string& title, const std::u16string& text, bool warning) override {
    ce::device::internal::PostDesktopNotice(
        {ce::kernel::Utf16ToUtf8Lossy(title), ce::kernel::Utf16ToUtf8Lossy(text), warning});
  }

 private:
  std::atomic<int64_t> bootMs_{MonotonicMs()};
  std::atomic<bool> debugToStderr_{false};
};

void RealDevice::LocalTime(SYSTEMTIME* time) const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  SYSTEMTIME t{};
  t.wYear = WORD(local.tm_year + 1900);
  t.wMonth = WORD(local.tm_mon + 1);
  t.wDayOfWeek = WORD(local.tm_wday);
  t.wDay = WORD(local.tm_mday);
  t.wHour = WORD(local.tm_hour);
  t.wMinute = WORD(local.tm_min);
  t.wSecond = WORD(local.tm_sec > 59 ? 59 : local.tm_sec);  // a leap second shows as :59
  t.wMilliseconds = WORD(ts.tv_nsec / 1000000);
  *time = t;
}

std::shared_ptr<sched::Worker> RealDevice::StartWorker(DWORD (*fn)(void*), void* param, DWORD id) {
  auto w = std::make_shared<sched::Worker>();
  w->id = id;
  w->owner = this;
  w->state = sched::Worker::State::Running;
  std::thread([w, fn, param] {
    sched::AdoptThreadId(w->id);
    DWORD code = fn(param);
    std::lock_guard lk(Th().mu);
    w->exitCode = code;
    w->state = sched::Worker::State::Done;
    Th().cv.notify_all();
  }).detach();
  return w;
}

DWORD RealDevice::WaitWorker(const std::shared_ptr<sched::Worker>& worker, DWORD ms) {
  std::unique_lock lk(Th().mu);
  auto done = [&] { return worker->state == sched::Worker::State::Done; };
  if (ms == INFINITE) {
    Th().cv.wait(lk, done);
    return WAIT_OBJECT_0;
  }
  return Th().cv.wait_for(lk, std::chrono::milliseconds(ms), done) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

}  // namespace
}  // namespace ce::real

namespace ce::config {
DeviceConfig& RealConfig() {
  static auto* device = new real::RealDevice;
  return *device;
}
}  // namespace ce::config

namespace ce::sim {
void SetInteractiveInput(bool on) { ce::real::g_interactive = on; }
}  // namespace ce::sim
