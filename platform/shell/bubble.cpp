// Shell bubbles: the record check, the record of every bubble shown, and on
// the real device the hand-over to the desktop's notification service.
#include <mutex>

#include "ce/device.h"
#include "ce/notify.h"
#include "ce/notify_host.h"
#include "ce/time.h"
#include "runtime/device_config.h"

namespace {

constexpr size_t kKeptBubbles = 1000;

std::mutex g_mutex;
std::vector<ce::sim::BubbleCall> g_calls;  // guarded by g_mutex

// The length of a terminated text when it is at most `limit` units, else -1.
long BoundedLength(LPCWSTR text, size_t limit) {
  for (size_t n = 0; n <= limit; ++n)
    if (text[n] == 0) return long(n);
  return -1;
}

bool IsValid(const SHBUBBLEINFO* b) {
  if (!b || b->cbSize != sizeof(SHBUBBLEINFO) || (b->dwFlags & ~SHBF_VALIDFLAGS) != 0) return false;
  if (!b->pszTitle || !b->pszText) return false;
  return BoundedLength(b->pszTitle, SHBUBBLE_MAXTITLE) > 0 && BoundedLength(b->pszText, SHBUBBLE_MAXTEXT) >= 0;
}

void Record(ce::sim::BubbleCall call) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_calls.size() >= kKeptBubbles) g_calls.erase(g_calls.begin());
  g_calls.push_back(std::move(call));
}

}  // namespace

BOOL SHShowBubble(const SHBUBBLEINFO* pbi) {
  if (!IsValid(pbi)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ce::sim::BubbleCall call{pbi->hwndOwner, pbi->dwFlags, pbi->pszTitle, pbi->pszText, GetTickCount()};
  if (ce::device::Booted()) {
    ce::config::Config().DeliverBubble(call.title, call.text, (call.flags & SHBF_ICONWARNING) != 0);
  }
  Record(std::move(call));
  return TRUE;
}

namespace ce::sim {
std::vector<BubbleCall> Bubbles() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_calls;
}
void ClearBubbles() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_calls.clear();
}
}  // namespace ce::sim
