// Window classes and windows: creation and destruction in the Win32 order of
// messages, the window tree and z-order, geometry. A window's data (longs,
// texts, focus and capture) is in window_data.cpp.
#include <algorithm>
#include <cstring>

#include "ce/thread.h"
#include "runtime/scheduler.h"
#include "user/screen.h"
#include "user/wm.h"

namespace ce::user {

std::atomic<State*> g_state{nullptr};

[[gnu::noinline, gnu::cold]] State& MakeState() {
  static State* state = new State;
  g_state.store(state, std::memory_order_release);
  return *state;
}

// Disjoint inputs give crossed edges, for example left 20 and right 10 for the spans 0 to 10 and
// 20 to 30. Such a result becomes the zero rectangle.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (Empty(r)) r = RECT{0, 0, 0, 0};
  return r;
}
// The bounding box of both. An empty rectangle is left out, since its zero corner would otherwise
// stretch the box to the origin.
RECT Union(const RECT& a, const RECT& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
RECT Offset(const RECT& r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

Window* FindLocked(HWND hwnd) {
  State& s = S();
  // A paint asks for the same two or three windows dozens of times.
  if (hwnd != 0) {
    if (s.found[0].first == hwnd) return s.found[0].second;
    if (s.found[1].first == hwnd) return s.found[1].second;
  }
  auto it = s.windows.find(hwnd);
  if (it == s.windows.end()) return nullptr;
  s.found[1] = s.found[0];
  s.found[0] = {hwnd, it->second.get()};
  return it->second.get();
}

void ForgetFoundLocked() {
  for (auto& f : S().found) f = {0, nullptr};
}

// A window counts as visible when it and each ancestor up to its top-level window have WS_VISIBLE.
// A null window or a child whose parent is gone gives false.
bool VisibleLocked(const Window* w) {
  while (w) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!(w->style & WS_CHILD)) return true;
    w = FindLocked(w->parent);
  }
  return false;
}

// Follows parents, not owners: an owned popup is its own top-level window. A broken parent chain
// gives null.
Window* TopLevelOfLocked(Window* w) {
  while (w && (w->style & WS_CHILD)) w = FindLocked(w->parent);
  return w;
}

// A child's rect is relative to its parent and a top-level's to the screen, so the sum includes
// the top-level's position. A child at (5,6) in a window at (10,20) gives (15,26).
POINT ScreenOriginLocked(const Window* w) {
  POINT p{0, 0};
  while (w) {
    p.x += w->rect.left;
    p.y += w->rect.top;
    if (!(w->style & WS_CHILD)) break;
    w = FindLocked(w->parent);
  }
  return p;
}

// Stops before adding the top-level's position, because children draw into that window's surface,
// whose origin is its corner. The child at (5,6) gives (5,6) wherever the top-level stands, and a
// top-level gives (0,0).
POINT SurfaceOriginLocked(const Window* w) {
  POINT p{0, 0};
  while (w && (w->style & WS_CHILD)) {
    p.x += w->rect.left;
    p.y += w->rect.top;
    w = FindLocked(w->parent);
  }
  return p;
}

// The window's rectangle in surface coordinates, cut by each ancestor in turn. A child spanning x
// from -5 to 20 in a top-level 15 wide is clipped to 0 to 15. The result is the zero rectangle if
// nothing remains.
RECT SurfaceClipLocked(const Window* w) {
  POINT o = SurfaceOriginLocked(w);
  RECT clip{o.x, o.y, o.x + Width(w->rect), o.y + Height(w->rect)};
  const Window* a = w;
  while (a && (a->style & WS_CHILD)) {
    a = FindLocked(a->parent);
    if (!a) break;
    POINT ao = SurfaceOriginLocked(a);
    clip = Intersect(clip, RECT{ao.x, ao.y, ao.x + Width(a->rect), ao.y + Height(a->rect)});
  }
  return clip;
}

// The UI thread may be waiting in the installed input source instead of on cv, so both are woken.
// The generation is raised before either wake-up.
void NotifyLocked() {
  S().generation++;
  S().cv.notify_all();
  ce::screen::WakeInput();
}

// `rc` is in client coordinates, and null means the whole client area. A hidden window or an area
// outside the client changes nothing and wakes nobody.
void InvalidateLocked(Window* w, const RECT* rc, bool erase) {
  if (!VisibleLocked(w)) return;
  RECT client{0, 0, Width(w->rect), Height(w->rect)};
  RECT area = rc ? Intersect(*rc, client) : client;
  if (Empty(area)) return;
  // Pending damage is kept as one bounding box, not a region: two small areas in opposite corners
  // grow it to cover the whole client. An erase request stays set when a later call does not ask
  // for one.
  w->update = w->hasUpdate ? Union(w->update, area) : area;
  w->hasUpdate = true;
  w->erase = w->erase || erase;
  // Children draw on top of their parent in the same surface, so a parent's
  // repaint covers them: the overlapped part of every visible child repaints too.
  for (HWND c : w->children) {
    Window* cw = FindLocked(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    // The overlap is moved into the child's own coordinates. An area of 0 to 50 on both axes and a
    // child at 40 to 80 overlap in 40 to 50, which the child receives as 0 to 10.
    RECT inChild = Offset(Intersect(area, cw->rect), -cw->rect.left, -cw->rect.top);
    if (!Empty(inChild)) InvalidateLocked(cw, &inChild, erase);
  }
  NotifyLocked();
}

// The right and bottom edges are exclusive, so a point on the border of two adjoining windows
// belongs to just one of them.
static bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Descends to the deepest window under the point, translating the point at each level. The first
// matching child in the list wins, and hidden or disabled children are passed over, so the point
// falls through to a later sibling or to `w` itself.
static Window* ChildAtLocked(Window* w, POINT client) {
  for (HWND c : w->children) {
    Window* cw = FindLocked(c);
    if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED)) continue;
    if (Contains(cw->rect, client)) return ChildAtLocked(cw, POINT{client.x - cw->rect.left, client.y - cw->rect.top});
  }
  return w;
}

// Walks from the topmost window down. A disabled top-level does not stop the search, so a window
// beneath it can be hit. Gives 0 when no window is under the point.
HWND HitTestLocked(POINT screen) {
  for (HWND t : S().topLevels) {
    Window* w = FindLocked(t);
    if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) continue;
    if (!Contains(w->rect, screen)) continue;
    return ChildAtLocked(w, POINT{screen.x - w->rect.left, screen.y - w->rect.top})->hwnd;
  }
  return 0;
}

// The first caller wins, and later calls from other threads change nothing until uiThread is 0
// again.
void ClaimUiThreadLocked() {
  if (S().uiThread == 0) S().uiThread = ce::sched::CurrentThreadId();
}

// Sends a message straight to the window's procedure. The procedure is copied under the lock and
// run without it, because procedures call back into functions here that take the same lock.
// Callers must therefore not hold mu, and must expect the window to be gone afterwards.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    std::lock_guard lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    proc = w->proc;
  }
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

/* Classes */

static bool IsAtom(LPCWSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

// Only ASCII letters are folded, so class names that differ in the case of other letters stay
// distinct.
static std::u16string Fold(std::u16string_view s) {
  std::u16string r(s);
  for (auto& c : r)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return r;
}

// The class named `name` (a text or an atom): of `instance` if there is one,
// else any class of that name.
static std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name, HINSTANCE instance, bool exact) {
  if (!name) return nullptr;
  std::shared_ptr<WindowClass> any;
  for (auto& c : S().classes) {
    // The atom test comes first because an atom is a small number in a pointer's place and must
    // not be read as text.
    bool match = IsAtom(name) ? c->atom == reinterpret_cast<uintptr_t>(name) : Fold(c->name) == Fold(name);
    if (!match) continue;
    if (c->wc.hInstance == instance) return c;
    // Remembers the first class registered under another instance as the fallback; an exact search
    // discards it.
    if (!any) any = c;
  }
  return exact ? nullptr : any;
}

}  // namespace ce::user

using namespace ce::user;

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || IsAtom(wc->lpszClassName) || !wc->lpszClassName[0] || wc->cbWndExtra < 0 ||
      wc->cbClsExtra < 0 || wc->cbWndExtra > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lk(S().mu);
  // The name must be unique within one instance only. Another instance may register the same name.
  if (FindClassLocked(wc->lpszClassName, wc->hInstance, true)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->wc = *wc;
  // The stored record points at the class's own copy of the name, so the caller may release its
  // string after the call.
  c->wc.lpszClassName = c->name.c_str();
  c->wc.lpszMenuName = nullptr;
  c->atom = S().nextAtom++;
  // ATOM has 16 bits, so the number after 0xFFFF is 0, which is also the failure result. Numbering
  // starts again at 0xC000.
  if (S().nextAtom == 0) S().nextAtom = 0xC000;
  S().classes.push_back(c);
  return c->atom;
}

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance) {
  std::lock_guard lk(S().mu);
  // Exact search: a class of another instance with this name is not removed in its place.
  auto c = FindClassLocked(name, instance, true);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // The count rises in CreateWindowExW and falls in DestroyWindow once the handle is erased, so a
  // window still handling WM_NCDESTROY keeps its class registered.
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  std::erase(S().classes, c);
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR name, WNDCLASSW* out) {
  std::lock_guard lk(S().mu);
  auto c = FindClassLocked(name, instance, false);
  if (!c || !out) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = c->wc;
  return TRUE;
}

/* Creation and destruction */

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  HWND hwnd;
  CREATESTRUCTW cs{};
  {
    std::lock_guard lk(S().mu);
    if (S().uiThread != 0 && S().uiThread != ce::sched::CurrentThreadId() && !S().windows.empty()) {
      SetLastError(ERROR_NOT_UI_THREAD);
      return 0;
    }
    auto cls = FindClassLocked(className, instance, false);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return 0;
    }
    Window* pw = parent ? FindLocked(parent) : nullptr;
    if (parent && !pw) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if ((style & WS_CHILD) && !pw) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return 0;
    }
    S().uiThread = ce::sched::CurrentThreadId();
    auto w = std::make_unique<Window>();
    hwnd = S().nextHwnd;
    S().nextHwnd += 2;
    if (S().nextHwnd < 0x00010002) S().nextHwnd = 0x00010002;
    w->hwnd = hwnd;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    w->style = style & ~WS_VISIBLE;  // shown after WM_CREATE
    w->exStyle = exStyle;
    w->instance = instance;
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
      width = ce::sim::ScreenWidth();
      height = ce::sim::ScreenHeight();
    }
    x = ClampCoordinate(x);
    y = ClampCoordinate(y);
    width = ClampExtent(width);
    height = ClampExtent(height);
    w->rect = RECT{x, y, x + width, y + height};
    w->extra.assign(size_t(cls->wc.cbWndExtra), 0);
    if (style & WS_CHILD) {
      w->parent = parent;
      w->id = menu;
      pw->children.push_back(hwnd);  // new children go to the bottom: creation order is tab order
    } else {
      w->owner = pw ? TopLevelOfLocked(pw)->hwnd : 0;
      w->surface = std::make_shared<ce::gdi::Surface>();
      w->surface->Resize(width, height);
      auto& tl = S().topLevels;
      if (exStyle & WS_EX_TOPMOST) {
        tl.insert(tl.begin(), hwnd);
      } else {
        auto pos = std::find_if(tl.begin(), tl.end(), [](HWND h) {
          Window* o = FindLocked(h);
          return !o || !(o->exStyle & WS_EX_TOPMOST);
        });
        tl.insert(pos, hwnd);
      }
    }
    cls->windows++;
    ForgetFoundLocked();
    S().windows[hwnd] = std::move(w);
    cs = CREATESTRUCTW{param, instance, menu, parent, height, width, y, x, LONG(style), windowName,
                       className, exStyle};
  }
  if (!CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (!IsWindow(hwnd)) return 0;
  CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cs.cx, cs.cy));
  CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(cs.x, cs.y));
  if ((style & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : 0;
}

HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                   HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  return CreateWindowExW(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

namespace {

// Windows to destroy with `hwnd`: it, then its descendants, parents first.
void CollectTreeLocked(HWND hwnd, std::vector<HWND>* out) {
  // Parents come before their children: A with children B and D, where B holds C, gives A, B, C,
  // D. DestroyWindow relies on this order and on its reverse.
  Window* w = FindLocked(hwnd);
  if (!w) return;
  out->push_back(hwnd);
  for (HWND c : w->children) CollectTreeLocked(c, out);
}

void UnlinkLocked(Window* w) {
  if (w->style & WS_CHILD) {
    if (Window* p = FindLocked(w->parent)) std::erase(p->children, w->hwnd);
  } else {
    std::erase(S().topLevels, w->hwnd);
  }
}

}  // namespace

BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> owned;
  {
    std::lock_guard lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->destroying) return TRUE;
    if (!(w->style & WS_CHILD)) {
      for (auto& [h, o] : S().windows)
        if (o->owner == hwnd && !o->destroying) owned.push_back(h);
    }
  }
  // Owned popups go first, as on Win32.
  for (HWND o : owned) DestroyWindow(o);

  std::vector<HWND> tree;
  {
    std::lock_guard lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w || w->destroying) return TRUE;
    CollectTreeLocked(hwnd, &tree);
    for (HWND h : tree) FindLocked(h)->destroying = true;
    // A child that leaves uncovers its parent.
    if ((w->style & WS_CHILD) && VisibleLocked(w)) {
      if (Window* p = FindLocked(w->parent)) InvalidateLocked(p, &w->rect, true);
    }
    w->style &= ~WS_VISIBLE;
  }
  // Focus and capture leave the tree first.
  HWND lostCapture = 0;
  {
    std::lock_guard lk(S().mu);
    if (std::find(tree.begin(), tree.end(), S().capture) != tree.end()) {
      lostCapture = S().capture;
      S().capture = 0;
    }
    if (std::find(tree.begin(), tree.end(), S().focus) != tree.end()) S().focus = 0;
  }
  if (lostCapture) CallProc(lostCapture, WM_CAPTURECHANGED, 0, 0);
  // WM_DESTROY: the window, then its children, parents first.
  for (HWND h : tree) CallProc(h, WM_DESTROY, 0, 0);
  // WM_NCDESTROY: children first; then the handles become invalid.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) CallProc(*it, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard lk(S().mu);
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
      Window* w = FindLocked(*it);
      if (!w) continue;
      UnlinkLocked(w);
      w->cls->windows--;
      HWND h = *it;
      std::erase_if(S().timers, [h](const Timer& t) { return t.hwnd == h; });
      std::erase_if(S().posted, [h](const MSG& m) { return m.hwnd == h; });
      if (S().focus == h) S().focus = 0;
      if (S().capture == h) S().capture = 0;
      ForgetFoundLocked();
      S().windows.erase(h);
    }
    S().painted = true;
    NotifyLocked();
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  std::lock_guard lk(S().mu);
  return FindLocked(hwnd) != nullptr;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(hwnd);
  return w && VisibleLocked(w);
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(hwnd);
  // Looks at the window's own bit only: a child of a disabled parent still counts as enabled.
  return w && !(w->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  {
    std::lock_guard lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // `wasDisabled` equals `!enable` when the window is already in the wanted state. Disabling a
    // disabled window compares true with true and returns without WM_ENABLE.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
      if (S().focus == hwnd) S().focus = 0;
    }
  }
  CallProc(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  // Each command other than SW_HIDE just shows the window. The result is the earlier visibility,
  // not success.
  bool show = cmd != SW_HIDE;
  bool was;
  {
    std::lock_guard lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    was = (w->style & WS_VISIBLE) != 0;
    if (was == show) return was;
  }
  CallProc(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
  std::lock_guard lk(S().mu);
  // WM_SHOWWINDOW ran without the lock and may have destroyed the window, so the earlier pointer
  // cannot be used.
  Window* w = FindLocked(hwnd);
  if (!w) return was;
  if (show) {
    w->style |= WS_VISIBLE;
    // Follows the style change because InvalidateLocked ignores a window that is not visible.
    InvalidateLocked(w, nullptr, true);
  } else {
    // The parent's uncovered area is invalidated while the child still counts as visible. A
    // top-level needs no such step, as the screen is composed anew from the surfaces.
    if ((w->style & WS_CHILD) && VisibleLocked(w)) {
      if (Window* p = FindLocked(w->parent)) InvalidateLocked(p, &w->rect, true);
    }
    w->style &= ~WS_VISIBLE;
    // A hidden window drops its pending repaint; showing it again invalidates it as a whole.
    w->hasUpdate = false;
    if (S().focus == hwnd) S().focus = 0;
  }
  S().painted = true;
  NotifyLocked();
  return was;
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  bool moved = false, sized = false;
  RECT now{};
  {
    std::lock_guard lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    RECT old = w->rect;
    RECT r = old;
    // Shifts by the difference to the clamped target, which keeps the size. With SWP_NOMOVE the
    // corner stays, and the size step below works from it.
    if (!(flags & SWP_NOMOVE)) r = Offset(r, ClampCoordinate(x) - r.left, ClampCoordinate(y) - r.top);
    if (!(flags & SWP_NOSIZE)) {
      r.right = r.left + ClampExtent(cx);
      r.bottom = r.top + ClampExtent(cy);
    }
    moved = r.left != old.left || r.top != old.top;
    sized = Width(r) != Width(old) || Height(r) != Height(old);
    bool wasVisible = VisibleLocked(w);
    if ((moved || sized) && wasVisible && (w->style & WS_CHILD) && !(flags & SWP_NOREDRAW)) {
      // The parent repaints the area being left, so this uses the old rectangle.
      if (Window* p = FindLocked(w->parent)) InvalidateLocked(p, &old, true);
    }
    w->rect = r;
    if (sized && w->surface) w->surface->Resize(Width(r), Height(r));
    if (!(flags & SWP_NOZORDER)) {
      // A child is ordered among its siblings and any other window among the top-levels. In both
      // lists the front is the top.
      auto& list = (w->style & WS_CHILD) ? FindLocked(w->parent)->children : S().topLevels;
      if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
      std::erase(list, hwnd);
      if (after == HWND_BOTTOM) {
        list.push_back(hwnd);
      } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        size_t pos = 0;
        // A normal top-level is placed below the topmost group even for HWND_TOP. Children and
        // topmost windows go to the very front.
        if (!(w->exStyle & WS_EX_TOPMOST) && !(w->style & WS_CHILD)) {
          while (pos < list.size() && FindLocked(list[pos]) && (FindLocked(list[pos])->exStyle & WS_EX_TOPMOST)) pos++;
        }
        list.insert(list.begin() + long(pos), hwnd);
      } else {
        // Places the window directly below `after`: putting C after A in A, B gives A, C, B. If
        // `after` is not in this list, the window goes to the bottom.
        auto it = std::find(list.begin(), list.end(), after);
        list.insert(it == list.end() ? list.end() : it + 1, hwnd);
      }
    }
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    bool redraw = !(flags & SWP_NOREDRAW);
    if (redraw && VisibleLocked(w) &&
        (moved || sized || (flags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED)) || !(flags & SWP_NOZORDER)))
      InvalidateLocked(w, nullptr, true);
    // Tests the visibility from before the change, because the style bit has been cleared by now.
    if ((flags & SWP_HIDEWINDOW) && wasVisible && (w->style & WS_CHILD)) {
      if (Window* p = FindLocked(w->parent)) InvalidateLocked(p, &old, true);
    }
    S().painted = true;
    // Copied so that the messages below can be sent without the lock. They go out only for what
    // really changed, the move before the size.
    now = w->rect;
    NotifyLocked();
  }
  if (moved) CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(now.left, now.top));
  if (sized) CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(now), Height(now)));
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // `after` is ignored because of SWP_NOZORDER, so the window keeps its place in the z-order.
  return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = RECT{0, 0, Width(w->rect), Height(w->rect)};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Windows have no separate frame here: the rectangle has the same extent as the client area,
  // moved to the screen origin.
  POINT o = ScreenOriginLocked(w);
  *rect = RECT{o.x, o.y, o.x + Width(w->rect), o.y + Height(w->rect)};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || !p) return FALSE;
  POINT o = ScreenOriginLocked(w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || !p) return FALSE;
  POINT o = ScreenOriginLocked(w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

HWND WindowFromPoint(POINT point) {
  std::lock_guard lk(S().mu);
  return HitTestLocked(point);
}

HWND GetParent(HWND hwnd) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w) return 0;
  // An owner is reported only for WS_POPUP windows. An owned window without that style gives 0
  // here, though GW_OWNER still finds it.
  return (w->style & WS_CHILD) ? w->parent : (w->style & WS_POPUP) ? w->owner : 0;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (cmd == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  // The window is in its own list, so front and back exist for the cases below. Next means further
  // down the z-order, previous further up.
  const auto& list = (w->style & WS_CHILD) ? FindLocked(w->parent)->children : S().topLevels;
  auto it = std::find(list.begin(), list.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return (it + 1) == list.end() ? 0 : *(it + 1);
    case GW_HWNDPREV: return it == list.begin() ? 0 : *(it - 1);
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
}

HWND GetDlgItem(HWND dlg, int id) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(dlg);
  if (!w) return 0;
  // Searches direct children only, and the first one in z-order wins when ids repeat.
  for (HWND c : w->children) {
    Window* cw = FindLocked(c);
    if (cw && LONG(cw->id) == id) return c;
  }
  return 0;
}

int GetDlgCtrlID(HWND hwnd) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(hwnd);
  return w && (w->style & WS_CHILD) ? int(w->id) : 0;
}

HWND GetDesktopWindow() { return 0; }

/* Reset */

void ce::sim::ResetWindowSystem() {
  std::vector<HWND> tops;
  {
    std::lock_guard lk(S().mu);
    tops = S().topLevels;
  }
  for (HWND h : tops) DestroyWindow(h);
  {
    std::lock_guard lk(S().mu);
    ForgetFoundLocked();
    S().windows.clear();
    S().topLevels.clear();
    S().classes.clear();
    S().posted.clear();
    S().input.clear();
    S().timers.clear();
    S().quit = false;
    S().focus = S().capture = 0;
    S().penDown = false;
    S().uiThread = 0;
    S().painted = false;
    NotifyLocked();
  }
  ce::sched::ForgetWorkers();
}
