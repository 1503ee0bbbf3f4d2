// The UI thread's message queue: sent, posted and input messages, WM_QUIT,
// and the WM_PAINT and WM_TIMER messages made up when nothing else waits;
// timers; the default window procedure.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "ce/gdi.h"
#include "ce/thread.h"
#include "ce/time.h"
#include "runtime/device_config.h"
#include "runtime/scheduler.h"
#include "user/screen.h"
#include "user/wm.h"

namespace ce::user {
namespace {

bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
  if (filter == HWND(-1) ? m.hwnd != 0 : (filter != 0 && m.hwnd != filter)) return false;
  if (min == 0 && max == 0) return true;
  return m.message >= min && m.message <= max;
}

// Runs the messages that other threads sent to the UI thread (real device).
void RunSentLocked(std::unique_lock<ce::runtime::FutexLock>& lk) {
  while (!S().sent.empty()) {
    SentMessage* s = S().sent.front();
    S().sent.pop_front();
    lk.unlock();
    LRESULT r = CallProc(s->msg.hwnd, s->msg.message, s->msg.wParam, s->msg.lParam);
    lk.lock();
    s->result = r;
    s->done = true;
    S().cv.notify_all();
  }
}

// Finds the first window, top-level z-order from the top and parents before
// children, that waits for WM_PAINT.
HWND PaintCandidateLocked(HWND hwnd, HWND filter) {
  Window* w = FindLocked(hwnd);
  if (!w || !(w->style & WS_VISIBLE)) return 0;
  if (w->hasUpdate && (filter == 0 || filter == hwnd)) return hwnd;
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
    if (HWND h = PaintCandidateLocked(*it, filter)) return h;
  return 0;
}

MSG Make(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = S().lastPen;
  return m;
}

// Turns the input event at the front of the queue into a message for the
// window it reaches now. False when the queue is empty; events that reach no
// window are dropped.
bool RouteInputLocked(MSG* out) {
  while (!S().input.empty()) {
    ce::sim::InputEvent e = S().input.front();
    S().input.pop_front();
    switch (e.kind) {
      case ce::sim::InputKind::PenDown:
      case ce::sim::InputKind::PenUp:
      case ce::sim::InputKind::PenMove: {
        POINT p{e.x, e.y};
        S().lastPen = p;
        bool down = e.kind == ce::sim::InputKind::PenDown;
        bool up = e.kind == ce::sim::InputKind::PenUp;
        if (down) S().penDown = true;
        if (up) S().penDown = false;
        HWND target = S().capture ? S().capture : HitTestLocked(p);
        Window* w = FindLocked(target);
        if (!w) continue;
        POINT o = ScreenOriginLocked(w);
        UINT msg = down ? WM_LBUTTONDOWN : up ? WM_LBUTTONUP : WM_MOUSEMOVE;
        WPARAM keys = (down || (!up && S().penDown)) ? MK_LBUTTON : 0;
        *out = Make(target, msg, keys, MAKELPARAM(p.x - o.x, p.y - o.y));
        return true;
      }
      case ce::sim::InputKind::KeyDown:
      case ce::sim::InputKind::KeyUp:
      case ce::sim::InputKind::Char: {
        HWND target = S().focus;
        if (!FindLocked(target)) {
          target = 0;
          for (HWND t : S().topLevels) {
            Window* w = FindLocked(t);
            if (w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) {
              target = t;
              break;
            }
          }
        }
        if (!target) continue;
        if (e.kind == ce::sim::InputKind::KeyDown) *out = Make(target, WM_KEYDOWN, e.code, 1);
        if (e.kind == ce::sim::InputKind::KeyUp) *out = Make(target, WM_KEYUP, e.code, LPARAM(0xC0000001u));
        if (e.kind == ce::sim::InputKind::Char) *out = Make(target, WM_CHAR, e.code, 1);
        return true;
      }
    }
  }
  return false;
}

// Takes the next message by priority. `allowQuit` false leaves WM_QUIT for a
// real message loop. When nothing is there, `*generation` tells the state
// that was seen, for a wait that must not miss a change.
bool TakeMessage(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool allowQuit, uint64_t* generation) {
  std::unique_lock lk(S().mu);
  ClaimUiThreadLocked();
  RunSentLocked(lk);
  auto& q = S().posted;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!Matches(*it, filter, min, max)) continue;
    *out = *it;
    if (remove) q.erase(it);
    return true;
  }
  if (S().quit && allowQuit) {
    *out = Make(0, WM_QUIT, WPARAM(S().quitCode), 0);
    if (remove) S().quit = false;
    return true;
  }
  if (!S().input.empty()) {
    // Input is routed when it is taken; a message for a window outside the
    // filter waits at the front of the queue.
    auto saved = S().input;
    bool savedDown = S().penDown;
    POINT savedPen = S().lastPen;
    MSG m;
    if (RouteInputLocked(&m)) {
      if (Matches(m, filter, min, max)) {
        *out = m;
        if (!remove) {
          S().input = saved;
          S().penDown = savedDown;
          S().lastPen = savedPen;
        }
        return true;
      }
      S().input = saved;
      S().penDown = savedDown;
      S().lastPen = savedPen;
    }
  }
  bool paintInRange = (min == 0 && max == 0) || (WM_PAINT >= min && WM_PAINT <= max);
  if (paintInRange && filter != HWND(-1)) {
    for (HWND t : S().topLevels)
      if (HWND h = PaintCandidateLocked(t, filter)) {
        *out = Make(h, WM_PAINT, 0, 0);
        return true;  // WM_PAINT stays until the window is validated
      }
  }
  uint64_t now = ce::sched::NowMs();
  Timer* best = nullptr;
  for (auto& t : S().timers) {
    if (t.due > now) continue;
    if (!Matches(Make(t.hwnd, WM_TIMER, 0, 0), filter, min, max)) continue;
    if (!best || t.due < best->due || (t.due == best->due && t.seq < best->seq)) best = &t;
  }
  if (best) {
    *out = Make(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
    if (remove) best->due = now + best->interval;  // one WM_TIMER at a time; the countdown restarts
    return true;
  }
  if (generation) *generation = S().generation;
  return false;
}

// Real device: blocks until the queue changes or the next timer falls due.
void WaitRealLocked(std::unique_lock<ce::runtime::FutexLock>& lk, uint64_t seen) {
  uint64_t due = kNever;
  for (auto& t : S().timers) due = std::min(due, t.due);
  auto changed = [&] { return S().generation != seen || !S().sent.empty(); };
  if (due == kNever) {
    S().cv.wait(lk, changed);
  } else {
    uint64_t now = ce::sched::NowMs();
    if (due <= now) return;
    S().cv.wait_for(lk, std::chrono::milliseconds(due - now), changed);
  }
}

}  // namespace

void WaitForChange(uint64_t seen) {
  std::unique_lock lk(S().mu);
  if (S().generation != seen || !S().sent.empty()) return;
  uint64_t due = kNever;
  for (auto& t : S().timers) due = std::min(due, t.due);
  uint64_t now = ce::sched::NowMs();
  uint64_t ms = due == kNever ? kNever : due > now ? due - now : 0;
  lk.unlock();
  // A change from another thread after the unlock wakes the source.
  if (ce::screen::WaitForInput(ms)) return;
  lk.lock();
  WaitRealLocked(lk, seen);
}

namespace {

void WaitForMessage(uint64_t seen) { ce::config::Config().IdleWait(seen); }

}  // namespace

bool PumpOne() {
  MSG m;
  if (!TakeMessage(&m, 0, 0, 0, true, false, nullptr)) return false;
  TranslateMessage(&m);
  DispatchMessageW(&m);
  return true;
}

uint64_t NextTimerDue() {
  std::lock_guard lk(S().mu);
  uint64_t due = kNever;
  for (auto& t : S().timers) due = std::min(due, t.due);
  return due;
}

void QueueInput(const ce::sim::InputEvent& event) {
  std::lock_guard lk(S().mu);
  S().input.push_back(event);
  NotifyLocked();
}

}  // namespace ce::user

using namespace ce::user;

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (cs && cs->lpszName) {
        std::lock_guard lk(S().mu);
        if (Window* w = FindLocked(hwnd)) w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_SETTEXT: {
      std::lock_guard lk(S().mu);
      Window* w = FindLocked(hwnd);
      if (!w) return FALSE;
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      w->text = text ? text : u"";
      return TRUE;
    }
    case WM_GETTEXT: {
      std::lock_guard lk(S().mu);
      Window* w = FindLocked(hwnd);
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!w || !buffer || wParam == 0) return 0;
      size_t n = std::min(w->text.size(), size_t(wParam) - 1);
      std::copy_n(w->text.data(), n, buffer);
      buffer[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard lk(S().mu);
      Window* w = FindLocked(hwnd);
      return w ? LRESULT(w->text.size()) : 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      // The class brush, when there is one, fills the client area.
      HBRUSH brush = 0;
      {
        std::lock_guard lk(S().mu);
        if (Window* w = FindLocked(hwnd)) brush = w->cls->wc.hbrBackground;
      }
      RECT client;
      if (!brush || !wParam || !GetClientRect(hwnd, &client)) return 0;
      return FillRect(HDC(wParam), &client, brush) ? 1 : 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    default:
      return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool otherThread;
  {
    std::lock_guard lk(S().mu);
    if (!FindLocked(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    otherThread = S().uiThread != 0 && S().uiThread != ce::sched::CurrentThreadId();
  }
  if (otherThread) return ce::config::Config().SendFromOtherThread(hwnd, msg, wParam, lParam);
  return CallProc(hwnd, msg, wParam, lParam);
}

namespace ce::user {
LRESULT SendThroughUiQueue(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  SentMessage s;
  std::unique_lock lk(S().mu);
  if (!FindLocked(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  s.msg = MSG{hwnd, msg, wParam, lParam, 0, {}};
  S().sent.push_back(&s);
  NotifyLocked();
  S().cv.wait(lk, [&] { return s.done; });
  return s.result;
}
}  // namespace ce::user

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::lock_guard lk(S().mu);
  if (hwnd != 0 && !FindLocked(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  S().posted.push_back(Make(hwnd, msg, wParam, lParam));
  NotifyLocked();
  return TRUE;
}

void PostQuitMessage(int code) {
  std::lock_guard lk(S().mu);
  S().quit = true;
  S().quitCode = code;
  NotifyLocked();
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT min, UINT max) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (hwnd != 0 && hwnd != HWND(-1) && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  for (;;) {
    uint64_t seen = 0;
    if (TakeMessage(msg, hwnd, min, max, true, true, &seen)) return msg->message == WM_QUIT ? FALSE : TRUE;
    WaitForMessage(seen);
  }
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  if (!msg) return FALSE;
  return TakeMessage(msg, hwnd, min, max, (remove & PM_REMOVE) != 0, true, nullptr) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  UINT vk = UINT(msg->wParam);
  WCHAR ch = 0;
  if (vk >= '0' && vk <= '9') ch = WCHAR(vk);
  else if (vk >= 'A' && vk <= 'Z') ch = WCHAR(vk - 'A' + 'a');
  else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_ESCAPE || vk == VK_TAB) ch = WCHAR(vk);
  if (!ch) return FALSE;
  PostMessageW(msg->hwnd, WM_CHAR, ch, msg->lParam);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    if (msg->hwnd && !IsWindow(msg->hwnd)) return 0;
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd || !IsWindow(msg->hwnd)) return 0;  // a destroyed window's message is dropped
  LRESULT r = CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) {
    // A procedure that did not validate would be asked again at once; the
    // window counts as painted after one WM_PAINT.
    std::lock_guard lk(S().mu);
    if (Window* w = FindLocked(msg->hwnd)) {
      w->hasUpdate = false;
      w->erase = false;
    }
    S().painted = true;
  }
  return r;
}

/* Timers */

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  std::lock_guard lk(S().mu);
  if (hwnd && !FindLocked(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  uint32_t interval = std::clamp<uint32_t>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  uint64_t due = ce::sched::NowMs() + interval;
  if (!hwnd) {
    // A thread timer: the id given is kept only when it names one of ours.
    auto it = std::find_if(S().timers.begin(), S().timers.end(),
                           [&](const Timer& t) { return t.hwnd == 0 && t.id == id && id != 0; });
    if (it == S().timers.end()) {
      id = S().nextThreadTimerId++;
      if (S().nextThreadTimerId == 0) S().nextThreadTimerId = 0x7FF0;
    }
  }
  for (auto& t : S().timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.interval = interval;
      t.due = due;  // re-arming restarts the countdown
      t.proc = proc;
      t.seq = ++S().timerSeq;
      NotifyLocked();
      return id ? id : 1;
    }
  }
  S().timers.push_back(Timer{hwnd, id, interval, due, proc, ++S().timerSeq});
  NotifyLocked();
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard lk(S().mu);
  auto n = std::erase_if(S().timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (n == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  NotifyLocked();
  return TRUE;
}
