// A window's data: window longs and extra bytes, texts, system metrics,
// focus and capture.
#include <algorithm>
#include <cstring>

#include "user/screen.h"
#include "user/wm.h"

using namespace ce::user;

/* Window longs */

static bool ReadExtra(const Window* w, int index, size_t size, uint64_t* value) {
  // Rejecting negative indexes first keeps the cast from wrapping, and turns any GWL_ index
  // without a case of its own into a failure. With 8 extra bytes, a 4-byte access may start at 0
  // to 4, an 8-byte one only at 0.
  if (index < 0 || size_t(index) + size > w->extra.size()) return false;
  // A 4-byte copy fills only part of `v`, so the rest has to start at zero.
  uint64_t v = 0;
  std::memcpy(&v, w->extra.data() + index, size);
  *value = v;
  return true;
}

// `size` is 4 for the LONG calls and sizeof(LONG_PTR) for the Ptr calls. The lock is held to the
// end because `w` points into the shared window map. Success leaves the last error alone, so a
// stored 0 and a failure differ only there.
static LONG_PTR GetLong(HWND hwnd, int index, size_t size) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWL_STYLE: return LONG(w->style);
    case GWL_EXSTYLE: return LONG(w->exStyle);
    case GWL_ID: return LONG_PTR(w->id);
    case GWL_USERDATA: return size == 4 ? LONG(w->userData) : w->userData;
    case GWL_HINSTANCE: return LONG_PTR(w->instance);
    case GWL_HWNDPARENT: return LONG_PTR((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWL_WNDPROC:
      // A 64-bit procedure address does not fit in 4 bytes, so the LONG calls end in
      // ERROR_INVALID_INDEX.
      if (size == 4) break;
      return reinterpret_cast<LONG_PTR>(w->proc);
    default: {
      uint64_t v;
      if (!ReadExtra(w, index, size, &v)) break;
      // Sign-extends a 4-byte value: stored 0xFFFFFFFF comes back as -1, not 4294967295.
      return size == 4 ? LONG(uint32_t(v)) : LONG_PTR(v);
    }
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

static LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value, size_t size) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old;
  switch (index) {
    case GWL_STYLE: old = LONG(w->style); w->style = DWORD(value); return old;
    case GWL_EXSTYLE: old = LONG(w->exStyle); w->exStyle = DWORD(value); return old;
    case GWL_ID: old = LONG_PTR(w->id); w->id = UINT_PTR(value); return old;
    case GWL_USERDATA:
      old = size == 4 ? LONG(w->userData) : w->userData;
      // A 4-byte write replaces the whole field with the sign-extended value, unlike extra bytes,
      // where only the 4 addressed bytes change.
      w->userData = size == 4 ? LONG(value) : value;
      return old;
    case GWL_WNDPROC:
      if (size == 4) break;
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    default: {
      uint64_t v;
      // Fetches the old value to return and doubles as the bounds check for the write below.
      if (!ReadExtra(w, index, size, &v)) break;
      uint64_t nv = uint64_t(value);
      std::memcpy(w->extra.data() + index, &nv, size);
      return size == 4 ? LONG(uint32_t(v)) : LONG_PTR(v);
    }
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG GetWindowLongW(HWND hwnd, int index) { return LONG(GetLong(hwnd, index, 4)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) { return LONG(SetLong(hwnd, index, value, 4)); }
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return GetLong(hwnd, index, sizeof(LONG_PTR)); }
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return SetLong(hwnd, index, value, sizeof(LONG_PTR));
}

/* Texts */

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max) {
  if (!buffer || max <= 0) return 0;
  // Leaves an empty string for the caller if the window procedure answers without writing to the
  // buffer.
  buffer[0] = 0;
  return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(max), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

int GetClassNameW(HWND hwnd, LPWSTR buffer, int max) {
  std::lock_guard lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || !buffer || max <= 0) return 0;
  // `max` counts the terminator: a name of 6 units with max 4 is cut to 3, and 3 is returned.
  size_t n = std::min(w->cls->name.size(), size_t(max - 1));
  std::copy_n(w->cls->name.data(), n, buffer);
  buffer[n] = 0;
  return int(n);
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return ce::sim::ScreenWidth();
    case SM_CYSCREEN: return ce::sim::ScreenHeight();
    default: return 0;
  }
}

/* Focus and capture */

HWND SetFocus(HWND hwnd) {
  HWND old;
  {
    std::lock_guard lk(S().mu);
    if (hwnd) {
      Window* w = FindLocked(hwnd);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      // A refusal leaves the focus where it was and sets no last error.
      if (w->style & WS_DISABLED) return 0;
    }
    old = S().focus;
    if (old == hwnd) return old;
    S().focus = hwnd;
  }
  if (old) CallProc(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
  // The WM_KILLFOCUS handler may have moved the focus on, so it is read again. GetFocus takes the
  // mutex itself, which is why the block above must have released it.
  if (hwnd && GetFocus() == hwnd) CallProc(hwnd, WM_SETFOCUS, WPARAM(old), 0);
  return old;
}

HWND GetFocus() {
  std::lock_guard lk(S().mu);
  return S().focus;
}

HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    std::lock_guard lk(S().mu);
    if (hwnd && !FindLocked(hwnd)) return 0;
    old = S().capture;
    S().capture = hwnd;
  }
  // The new capture is already stored, so a handler that calls GetCapture sees it. Setting the
  // same window again sends nothing.
  if (old && old != hwnd) CallProc(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  // Going through SetCapture lets the window that loses the capture hear of it, with 0 as the new
  // holder.
  SetCapture(0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard lk(S().mu);
  return S().capture;
}
