// Update rectangles and device contexts of windows: InvalidateRect gathers
// what needs painting, BeginPaint hands it out once and validates it. Every
// top-level window draws into its own surface; a child draws into its
// top-level's surface, with its origin at its place and clipped to itself.
#include <algorithm>

#include "user/wm.h"

using namespace ce::user;

namespace {

// Opens a surface DC on the window's client area; `paint` (client
// coordinates) narrows the clip. 0 for no window.
HDC OpenDC(HWND hwnd, const RECT* paint) {
  std::shared_ptr<ce::gdi::Surface> surface;
  POINT origin;
  RECT clip;
  {
    std::lock_guard lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return 0;
    Window* top = TopLevelOfLocked(w);
    if (!top || !top->surface) return 0;
    surface = top->surface;
    origin = SurfaceOriginLocked(w);
    clip = SurfaceClipLocked(w);
    if (paint) clip = Intersect(clip, Offset(*paint, origin.x, origin.y));
  }
  HDC dc = ce::gdi::CreateSurfaceDC(surface.get(), origin, clip, hwnd);
  if (dc) {
    std::lock_guard lk(S().mu);
    auto& spare = S().spareDcs;
    if (spare.empty()) {
      S().dcs[dc] = std::move(surface);
    } else {
      State::DcMap::node_type node = std::move(spare.back());
      spare.pop_back();
      node.key() = dc;
      node.mapped() = std::move(surface);
      S().dcs.insert(std::move(node));
    }
  }
  return dc;
}

void CloseDC(HDC dc) {
  std::shared_ptr<ce::gdi::Surface> keep;
  {
    std::lock_guard lk(S().mu);
    auto it = S().dcs.find(dc);
    if (it == S().dcs.end()) return;
    State::DcMap::node_type node = S().dcs.extract(it);
    keep = std::move(node.mapped());  // freed after the drawing layer let go of it
    // The entry is kept for the next DC, so a paint's DC costs no heap.
    constexpr size_t kSpareDcs = 8;
    if (S().spareDcs.size() < kSpareDcs) {
      if (S().spareDcs.capacity() < kSpareDcs) S().spareDcs.reserve(kSpareDcs);
      S().spareDcs.push_back(std::move(node));
    }
    S().painted = true;
  }
  ce::gdi::ReleaseSurfaceDC(dc);
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  std::lock_guard lk(S().mu);
  if (hwnd == 0) {
    for (HWND t : S().topLevels)
      if (Window* w = FindLocked(t)) InvalidateLocked(w, nullptr, erase);
    return TRUE;
  }
  Window* w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  InvalidateLocked(w, rect, erase);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!w->hasUpdate) return TRUE;
  // The update area is one rectangle: it is cleared when the validated
  // rectangle covers it, and trimmed when it covers a whole side.
  RECT u = w->update;
  RECT v = rect ? Intersect(*rect, u) : u;
  if (Empty(v)) return TRUE;
  if (v.left <= u.left && v.right >= u.right) {
    if (v.top <= u.top) u.top = std::max(u.top, v.bottom);
    else if (v.bottom >= u.bottom) u.bottom = std::min(u.bottom, v.top);
  } else if (v.top <= u.top && v.bottom >= u.bottom) {
    if (v.left <= u.left) u.left = std::max(u.left, v.right);
    else if (v.right >= u.right) u.right = std::min(u.right, v.left);
  }
  if (Empty(u)) {
    w->hasUpdate = false;
    w->erase = false;
  } else {
    w->update = u;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
  return w->hasUpdate ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  bool needs;
  {
    std::lock_guard lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    needs = w->hasUpdate && VisibleLocked(w);
  }
  if (needs) {
    MSG m{hwnd, WM_PAINT, 0, 0, 0, {}};
    DispatchMessageW(&m);
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps) return 0;
  *ps = PAINTSTRUCT{};
  RECT area;
  bool erase;
  {
    std::lock_guard lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    area = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    erase = w->hasUpdate && w->erase;
    w->hasUpdate = false;
    w->erase = false;
  }
  HDC dc = OpenDC(hwnd, &area);
  ps->hdc = dc;
  ps->rcPaint = area;
  // fErase tells the window that its background still needs erasing.
  ps->fErase = erase && dc && SendMessageW(hwnd, WM_ERASEBKGND, WPARAM(dc), 0) == 0;
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) CloseDC(ps->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  if (hwnd == 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  HDC dc = OpenDC(hwnd, nullptr);
  if (!dc) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return dc;
}

int ReleaseDC(HWND, HDC dc) {
  {
    std::lock_guard lk(S().mu);
    if (!S().dcs.count(dc)) return 0;
  }
  CloseDC(dc);
  return 1;
}
