// Tap-and-hold recognition. On a stylus-down the call watches the stylus in
// a small message loop of its own (other windows' messages and timers go on;
// on the simulated device the wait is virtual time): held within a few
// pixels for 500 ms it is a hold, a release or a move before that is not.
#include <cstdlib>

#include "ce/shell.h"
#include "user/dialog_internal.h"

namespace {

constexpr UINT kHoldMs = 500;
constexpr int kSlop = 5;  // pixels the stylus may wander and still hold

bool IsPen(UINT msg) { return msg == WM_LBUTTONUP || msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN; }

}  // namespace

DWORD SHRecognizeGesture(SHRGINFO* info) {
  if (!info || info->cbSize != sizeof(SHRGINFO) || !IsWindow(info->hwndClient)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HWND hwnd = info->hwndClient;
  POINT down = info->ptDown;
  ClientToScreen(hwnd, &down);
  UINT_PTR timer = SetTimer(0, 0, (info->dwFlags & SHRG_LONGDELAY) ? kHoldMs * 2 : kHoldMs, nullptr);
  HWND oldCapture = SetCapture(hwnd);
  enum class Outcome { Waiting, Tap, Hold, HeldAndReleased } outcome = Outcome::Waiting;
  auto done = [&] { return outcome == Outcome::Tap || outcome == Outcome::HeldAndReleased; };
  auto filter = [&](MSG& m) {
    if (m.message == WM_TIMER && m.hwnd == 0 && m.wParam == timer) {
      KillTimer(0, timer);
      timer = 0;
      if (outcome == Outcome::Waiting) outcome = Outcome::Hold;
      return true;
    }
    if (!IsPen(m.message)) return false;
    POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    ClientToScreen(m.hwnd, &p);
    bool moved = std::abs(p.x - down.x) > kSlop || std::abs(p.y - down.y) > kSlop;
    if (outcome == Outcome::Hold) {
      // After a hold the stylus's moves and its release are eaten.
      if (m.message == WM_LBUTTONUP) outcome = Outcome::HeldAndReleased;
      return true;
    }
    if (m.message == WM_LBUTTONUP || (m.message == WM_MOUSEMOVE && moved) || m.message == WM_LBUTTONDOWN) {
      // Not a hold: the message is left for the window.
      outcome = Outcome::Tap;
      PostMessageW(m.hwnd, m.message, m.wParam, m.lParam);
      return true;
    }
    return true;  // a small move: still holding
  };
  bool quit = !ce::user::RunModalLoop(done, filter);
  if (timer) KillTimer(0, timer);
  if (GetCapture() == hwnd) SetCapture(oldCapture && IsWindow(oldCapture) ? oldCapture : 0);
  if (quit && outcome != Outcome::Hold) return 0;
  bool hold = outcome == Outcome::Hold || outcome == Outcome::HeldAndReleased;
  return hold && (info->dwFlags & SHRG_RETURNCMD) ? GN_CONTEXTMENU : 0;
}
