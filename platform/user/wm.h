// The window manager's internal state: the window tree, classes, the UI
// thread's queues and timers, focus and capture. Everything is guarded by one
// mutex, which is never held while a window procedure runs: every call-out
// looks the window up again afterwards, because the procedure may have
// destroyed it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ce/ui_host.h"
#include "ce/user.h"
#include "gdi/surface.h"
#include "runtime/futex_condition.h"
#include "runtime/futex_lock.h"

namespace ce::user {

constexpr uint64_t kNever = UINT64_MAX;

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  WNDCLASSW wc{};  // lpszClassName points into `name`
  int windows = 0;  // live windows of this class
};

struct Window {
  HWND hwnd = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = 0;  // children only
  HWND owner = 0;   // top-level windows only
  UINT_PTR id = 0;  // hMenu of a child: its control identifier
  HINSTANCE instance = 0;
  RECT rect{};      // children: in the parent's client coordinates; top-level: screen
  std::u16string text;
  LONG_PTR userData = 0;
  std::vector<uint8_t> extra;  // cbWndExtra bytes
  bool hasUpdate = false;      // update rectangle (client coordinates)
  RECT update{};
  bool erase = false;
  std::vector<HWND> children;  // z-order, top first
  std::shared_ptr<ce::gdi::Surface> surface;  // top-level windows only
  bool destroying = false;
};

struct Timer {
  HWND hwnd = 0;
  UINT_PTR id = 0;
  uint32_t interval = 0;
  uint64_t due = 0;  // time base of ce::sched::NowMs
  TIMERPROC proc = nullptr;
  uint64_t seq = 0;  // arming order, breaks ties between equal due times
};

// A message sent to the UI thread from another thread (real device).
struct SentMessage {
  MSG msg{};
  LRESULT result = 0;
  bool done = false;
};

struct State {
  ce::runtime::FutexLock mu;
  ce::runtime::FutexCondition cv;  // queue changes (real device waits on it)
  uint64_t generation = 0;     // bumped by every change a waiting loop may care about

  std::map<HWND, std::unique_ptr<Window>> windows;
  // The windows FindLocked found last (most recent first), forgotten
  // whenever a window leaves `windows` or is replaced in it.
  std::pair<HWND, Window*> found[2] = {};
  std::vector<HWND> topLevels;  // z-order, top first
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
  HWND nextHwnd = 0x00010002;

  std::deque<MSG> posted;
  std::deque<ce::sim::InputEvent> input;
  std::deque<SentMessage*> sent;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  uint64_t timerSeq = 0;
  UINT_PTR nextThreadTimerId = 0x7FF0;

  HWND focus = 0;
  HWND capture = 0;
  bool penDown = false;
  POINT lastPen{};
  DWORD uiThread = 0;  // thread that owns the windows (0: none yet)

  using DcMap = std::map<HDC, std::shared_ptr<ce::gdi::Surface>>;
  DcMap dcs;  // open DCs keep their surface alive
  std::vector<DcMap::node_type> spareDcs;  // entries of closed DCs, reused by the next (a few)
  bool painted = false;  // something was painted since the last presentation
};

// The window system's state, made at the first call from any thread and
// never destroyed (worker threads parked forever may still hold it at
// exit). Later calls read the pointer only.
extern std::atomic<State*> g_state;
State& MakeState();
inline State& S() {
  State* s = g_state.load(std::memory_order_acquire);
  return s ? *s : MakeState();
}

/* Under S().mu */
Window* FindLocked(HWND hwnd);
// Forgets what FindLocked remembered: called whenever `windows` loses or
// replaces an entry.
void ForgetFoundLocked();
bool VisibleLocked(const Window* w);        // the window and all its ancestors are visible
Window* TopLevelOfLocked(Window* w);
POINT ScreenOriginLocked(const Window* w);  // client (0,0) on the screen
POINT SurfaceOriginLocked(const Window* w); // client (0,0) in its top-level's surface
RECT SurfaceClipLocked(const Window* w);    // visible client area in surface coordinates
void InvalidateLocked(Window* w, const RECT* rc, bool erase);  // rc in client coordinates; children too
void NotifyLocked();                        // bump the generation and wake a waiting loop
HWND HitTestLocked(POINT screen);           // child-most visible, enabled window under the point
void ClaimUiThreadLocked();                 // the calling thread becomes the UI thread if none is

/* Without the lock */
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// SendMessageW from another thread through the UI thread's queue: waits
// until the UI thread has called the window's procedure.
LRESULT SendThroughUiQueue(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Dispatches one message (never WM_QUIT) that is due now; false when none is.
bool PumpOne();
// Real device's idle wait: blocks until the queue has changed since `seen`,
// the next timer falls due or the input source has input.
void WaitForChange(uint64_t seen);
// The earliest due time of an armed timer, kNever for none.
uint64_t NextTimerDue();
void QueueInput(const ce::sim::InputEvent& event);

// Window geometry from callers is kept within these bounds, so that no sum
// of coordinates overflows and no surface grows beyond reason.
constexpr int kMaxCoordinate = 65536;
constexpr int kMaxExtent = 4096;
inline int ClampCoordinate(int v) { return v < -kMaxCoordinate ? -kMaxCoordinate : v > kMaxCoordinate ? kMaxCoordinate : v; }
inline int ClampExtent(int v) { return v < 0 ? 0 : v > kMaxExtent ? kMaxExtent : v; }

inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }
inline bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
RECT Intersect(const RECT& a, const RECT& b);
RECT Union(const RECT& a, const RECT& b);
RECT Offset(const RECT& r, int dx, int dy);

}  // namespace ce::user
