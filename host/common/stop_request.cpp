// The stop request (see stop_request.h). One mutex orders the request and
// the arming, so a stop that comes while the window is being made is never
// lost between the two.
#include "host/common/stop_request.h"

#include <atomic>
#include <mutex>

#include "ce/user.h"

namespace today {
namespace {

std::mutex g_mutex;
std::atomic<bool> g_requested{false};
bool g_closePosted = false;
HWND g_window = 0;

void PostCloseLocked() {
  if (g_closePosted || !g_window) return;
  g_closePosted = PostMessageW(g_window, WM_CLOSE, 0, 0) != 0;
}

}  // namespace

void RequestStop() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_requested = true;
  PostCloseLocked();
}

bool StopRequested() { return g_requested; }

void ArmStop(HWND window) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_window = window;
  if (g_requested) PostCloseLocked();
}

}  // namespace today
