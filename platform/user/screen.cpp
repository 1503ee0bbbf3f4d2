// The screen of the device: a size that the host sets, the composition of the
// visible top-level windows in z-order, PNG snapshots and the presenter hook
// (headless unless a host installs one).
#include "user/screen.h"

#include <atomic>
#include <thread>

#include "ce/ui_host.h"
#include "gdi/surface.h"
#include "user/wm.h"

namespace {

std::atomic<int> g_width{240};
std::atomic<int> g_height{320};

// The input source's functions and its thread, published in that order.
std::atomic<void (*)(uint64_t)> g_inputWait{nullptr};
std::atomic<void (*)()> g_inputWake{nullptr};
std::atomic<std::thread::id> g_inputThread{};

// The mutex is allocated once and not destroyed, so a thread that still runs at process exit can
// lock it. The hook below is kept the same way.
std::mutex& PresenterMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::function<void(const ce::gdi::Surface&)>& Presenter() {
  static auto* p = new std::function<void(const ce::gdi::Surface&)>;
  return *p;
}

}  // namespace

namespace ce::sim {

void SetScreenSize(int width, int height) {
  // A size outside 1 to 4096 on either axis leaves both old values in place: 4096 by 1 is
  // accepted, 4097 by 1 is ignored.
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return;
  g_width = width;
  g_height = height;
}

int ScreenWidth() { return g_width; }
int ScreenHeight() { return g_height; }

void ComposeScreen(ce::gdi::Surface* screen) {
  using namespace ce::user;
  screen->Resize(g_width, g_height, 0xFF000000u);
  // The layers hold raw surface pointers. These shared references keep the surfaces alive once the
  // lock is released, even if a window is destroyed during the composition.
  std::vector<std::shared_ptr<ce::gdi::Surface>> keep;
  std::vector<ce::gdi::Layer> layers;
  {
    std::lock_guard lk(S().mu);
    // The front of topLevels is the topmost window, so the reverse walk lists the layers from the
    // bottom up.
    for (auto it = S().topLevels.rbegin(); it != S().topLevels.rend(); ++it) {
      Window* w = FindLocked(*it);
      if (!w || !(w->style & WS_VISIBLE) || !w->surface) continue;
      keep.push_back(w->surface);
      layers.push_back(ce::gdi::Layer{w->surface.get(), POINT{w->rect.left, w->rect.top}});
    }
    // Cleared under the same lock that gathers the layers, so a later change sets it again and
    // asks for another frame.
    S().painted = false;
  }
  ce::gdi::Compose(screen, layers);
}

bool Snapshot(const std::string& path, std::string* error) {
  ce::gdi::Surface screen;
  ComposeScreen(&screen);
  std::string why;
  bool ok = ce::gdi::WritePng(screen, path, &why);
  if (!ok && error) *error = why;
  return ok;
}

const ce::gdi::Surface* WindowSurface(HWND hwnd) {
  using namespace ce::user;
  std::lock_guard lk(S().mu);
  Window* w = TopLevelOfLocked(FindLocked(hwnd));
  return w ? w->surface.get() : nullptr;
}

void SetPresenter(std::function<void(const ce::gdi::Surface& screen)> present) {
  std::lock_guard lk(PresenterMutex());
  Presenter() = std::move(present);
}

}  // namespace ce::sim

void ce::screen::PresentIfPainted() {
  std::function<void(const ce::gdi::Surface&)> present;
  {
    std::lock_guard lk(PresenterMutex());
    // The hook is copied out and called without the mutex, so a presenter may itself call
    // SetPresenter.
    present = Presenter();
  }
  if (!present) return;
  {
    std::lock_guard lk(ce::user::S().mu);
    if (!ce::user::S().painted) return;
  }
  ce::gdi::Surface screen;
  ce::sim::ComposeScreen(&screen);
  present(screen);
}

void ce::screen::SetInputSource(InputSource source) {
  // Wait is cleared first and stored last: a thread that sees the new function also sees the
  // thread id that belongs to it.
  g_inputWait = nullptr;
  g_inputWake = nullptr;
  g_inputThread = source.wait ? std::this_thread::get_id() : std::thread::id();
  g_inputWake = source.wake;
  g_inputWait = source.wait;
}

bool ce::screen::WaitForInput(uint64_t ms) {
  auto wait = g_inputWait.load();
  if (!wait || g_inputThread.load() != std::this_thread::get_id()) return false;
  wait(ms);
  return true;
}

void ce::screen::WakeInput() {
  if (auto wake = g_inputWake.load()) wake();
}
