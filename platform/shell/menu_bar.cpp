// The soft-key menu bar: a strip at the bottom of the screen with one key per
// top-level item of a menu resource. A plain item's key posts WM_COMMAND
// with its id to the bar's parent; a POPUP item's key opens its popup upward
// from the key, and the chosen command reaches the parent the same way. The
// bar owns the menu it loaded and destroys it with itself.
#include <algorithm>

#include "ce/menu.h"
#include "ce/shell.h"
#include "ce/ui_host.h"
#include "user/dialog_internal.h"
#include "user/menu_model.h"

namespace ce::user {
namespace {

constexpr WCHAR kBarClass[] = u"CeMenuBar";

// One per bar: SHCreateMenuBar allocates it and stores the pointer in the window's extra bytes,
// and WM_NCDESTROY frees it together with the menu and the font. `parent` is the window the caller
// named, which may be a child and so differ from the bar's owner.
struct BarState {
  HWND parent = 0;
  HMENU menu = 0;
  HFONT font = 0;
  int pressed = -1;  // the key the stylus went down on
};

// Null until SHCreateMenuBar has stored the state and again after WM_NCDESTROY. The slot is cast
// unchecked, so `hwnd` must be a bar.
BarState* StateOf(HWND hwnd) { return reinterpret_cast<BarState*>(GetWindowLongPtrW(hwnd, 0)); }

int KeyCount(BarState* st) {
  Menu* m = FindMenu(st->menu);
  return m ? int(m->items.size()) : 0;
}

// In client coordinates. Multiplying before dividing spreads the rounding remainder and leaves no
// gaps: three keys on 100 pixels span 0-33, 33-66 and 66-100. Counting at least one key avoids a
// division by zero for an empty menu.
RECT KeyRect(HWND bar, BarState* st, int index) {
  RECT rc;
  GetClientRect(bar, &rc);
  int n = std::max(1, KeyCount(st));
  int w = rc.right - rc.left;
  return RECT{rc.left + w * index / n, rc.top, rc.left + w * (index + 1) / n, rc.bottom};
}

void Paint(HWND hwnd, BarState* st) {
  look::ClientPaint paint(hwnd);
  if (!paint.dc) return;
  HDC dc = paint.dc;
  RECT rc = paint.rc;
  int s = look::Scale();
  look::Fill(dc, rc, look::kFace);
  look::Fill(dc, RECT{rc.left, rc.top, rc.right, rc.top + s}, look::kShadow);
  Menu* m = FindMenu(st->menu);
  int n = KeyCount(st);
  for (int i = 0; i < n && m; ++i) {
    const MenuItem& it = m->items[size_t(i)];
    RECT k = KeyRect(hwnd, st, i);
    bool grayed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    // Starts `s` below the top so that the shadow line drawn above stays visible.
    if (i == st->pressed) look::Fill(dc, RECT{k.left, k.top + s, k.right, k.bottom}, look::kHighlight);
    if (i > 0) look::Fill(dc, RECT{k.left, k.top + 4 * s, k.left + s, k.bottom - 4 * s}, look::kShadow);
    COLORREF color = grayed ? look::kGrayText : i == st->pressed ? look::kHighlightText : look::kText;
    look::Text(dc, st->font, it.text, k, DT_SINGLELINE | DT_VCENTER | DT_CENTER, color);
  }
}

// Right and bottom edges are exclusive, so a point on the border of two keys belongs to the right
// one only. Gives -1 outside the keys, which a captured release can be.
int KeyAt(HWND hwnd, BarState* st, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  for (int i = 0; i < KeyCount(st); ++i) {
    RECT k = KeyRect(hwnd, st, i);
    if (p.x >= k.left && p.x < k.right && p.y >= k.top && p.y < k.bottom) return i;
  }
  return -1;
}

void Press(HWND hwnd, BarState* st, int index) {
  Menu* m = FindMenu(st->menu);
  if (!m || index < 0 || index >= int(m->items.size())) return;
  MenuItem it = m->items[size_t(index)];
  if (it.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) return;
  HWND parent = st->parent;
  if ((it.flags & MF_POPUP) && it.popup) {
    RECT k;
    GetWindowRect(hwnd, &k);
    RECT key = KeyRect(hwnd, st, index);
    // The popup grows towards the middle of the bar. With two keys on 240 pixels, key 1 starts at
    // 120 and 120 * 2 >= 240, so the popup's right edge sits at 240; key 0 aligns left at 0.
    bool rightHalf = key.left * 2 >= (k.right - k.left);
    UINT align = TPM_BOTTOMALIGN | (rightHalf ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
    int x = k.left + (rightHalf ? key.right : key.left);
    // WM_LBUTTONUP has already cleared this; it is set again to keep the key highlighted while the
    // popup is open.
    st->pressed = index;
    InvalidateRect(hwnd, nullptr, FALSE);
    TrackPopupMenuEx(it.popup, align, x, k.top, parent, nullptr);
    // Messages handled while the popup was open may have destroyed the bar and freed `st`, so the
    // state is fetched anew before it is touched.
    if (IsWindow(hwnd) && (st = StateOf(hwnd))) {
      st->pressed = -1;
      InvalidateRect(hwnd, nullptr, FALSE);
    }
    return;
  }
  // Posted, so the parent may destroy the bar while handling it.
  if (IsWindow(parent)) PostMessageW(parent, WM_COMMAND, MAKEWPARAM(it.id, 0), 0);
}

LRESULT BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  BarState* st = StateOf(hwnd);
  if (!st) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      if (st->menu) DestroyMenu(st->menu);
      if (st->font) DeleteObject(st->font);
      delete st;
      SetWindowLongPtrW(hwnd, 0, 0);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so erasing first would only add flicker.
      return 1;
    case WM_PAINT:
      Paint(hwnd, st);
      return 0;
    case WM_LBUTTONDOWN:
      st->pressed = KeyAt(hwnd, st, lParam);
      // With the capture the release arrives here even when the stylus has left the bar, so
      // `pressed` gets reset.
      if (st->pressed >= 0) SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      int key = st->pressed;
      if (GetCapture() == hwnd) ReleaseCapture();
      // A key fires only when the stylus goes down and up on the same one; sliding off cancels it.
      bool same = key >= 0 && KeyAt(hwnd, st, lParam) == key;
      st->pressed = -1;
      InvalidateRect(hwnd, nullptr, FALSE);
      // Comes last because the popup's loop may destroy the bar; `st` must not be used after it.
      if (same) Press(hwnd, st, key);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Bars in creation order. Each call first drops the destroyed ones, so WM_NCDESTROY need not
// remove its bar.
std::vector<HWND>& Bars() {
  static auto* bars = new std::vector<HWND>;
  std::erase_if(*bars, [](HWND h) { return !IsWindow(h); });
  return *bars;
}

}  // namespace

// Searches from the back, so the newest visible bar wins; 0 when none is visible.
HWND TopSoftKeyBar() {
  auto& bars = Bars();
  for (auto it = bars.rbegin(); it != bars.rend(); ++it)
    if (IsWindowVisible(*it)) return *it;
  return 0;
}

bool SoftKeyScreenRect(HWND bar, int index, RECT* out) {
  BarState* st = IsWindow(bar) ? StateOf(bar) : nullptr;
  if (!st || index < 0 || index >= KeyCount(st)) return false;
  RECT w;
  GetWindowRect(bar, &w);
  // The bar is a borderless popup, so its client origin is its window origin and adding `w` gives
  // screen coordinates.
  RECT k = KeyRect(bar, st, index);
  *out = RECT{w.left + k.left, w.top + k.top, w.left + k.right, w.top + k.bottom};
  return true;
}

// Ampersands are stripped on both sides, so "&Done" matches "Done". The first match wins.
int SoftKeyIndex(HWND bar, std::u16string_view text) {
  BarState* st = IsWindow(bar) ? StateOf(bar) : nullptr;
  Menu* m = st ? FindMenu(st->menu) : nullptr;
  if (!m) return -1;
  std::u16string want = StripAmpersands(text);
  for (size_t i = 0; i < m->items.size(); ++i)
    if (StripAmpersands(m->items[i].text) == want) return int(i);
  return -1;
}

// The last item counts as the right key, even when it is the only one. The first bar of `parent`
// with a non-empty menu decides: if its last key is a popup or disabled, the result is 0 and later
// bars are not tried.
UINT RightSoftKeyCommand(HWND parent) {
  for (HWND bar : Bars()) {
    BarState* st = StateOf(bar);
    Menu* m = st && st->parent == parent ? FindMenu(st->menu) : nullptr;
    if (!m || m->items.empty()) continue;
    const MenuItem& key = m->items.back();
    if (key.flags & (MF_POPUP | MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) return 0;
    return key.id;
  }
  return 0;
}

}  // namespace ce::user

using namespace ce::user;

int SHMenuBarHeight() { return look::SoftKeyBarHeight(); }

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
  if (!info || info->cbSize != sizeof(SHMENUBARINFO) || !IsWindow(info->hwndParent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hwndMB = 0;
  HMENU menu = 0;
  if (info->dwFlags & SHCMBF_EMPTYBAR) {
    menu = CreateMenu();
  } else {
    // The identifier names a menu resource (with SHCMBF_HMENU, and also
    // without it: this device knows no other kind of bar resource).
    menu = LoadMenuW(info->hInstRes, MAKEINTRESOURCEW(info->nToolBarId));
  }
  if (!menu) return FALSE;
  EnsureWindowClass(kBarClass, BarProc);
  int h = look::SoftKeyBarHeight();
  // The bar is owned by the top-level window above the caller's, while commands still go to
  // `hwndParent` itself.
  HWND parentTop = info->hwndParent;
  while (parentTop && (DWORD(GetWindowLongW(parentTop, GWL_STYLE)) & WS_CHILD)) parentTop = GetParent(parentTop);
  HWND bar = CreateWindowExW(0, kBarClass, u"", WS_POPUP, 0, ce::sim::ScreenHeight() - h, ce::sim::ScreenWidth(), h,
                             parentTop, 0, info->hInstRes, nullptr);
  if (!bar) {
    // No bar state owns the menu yet, so it must be freed here.
    DestroyMenu(menu);
    return FALSE;
  }
  auto* st = new BarState;
  st->parent = info->hwndParent;
  st->menu = menu;
  st->font = look::CreateDialogFont(9, true);
  // From here on the window owns `st`. This precedes ShowWindow because BarProc leaves messages,
  // painting included, to DefWindowProcW while there is no state.
  SetWindowLongPtrW(bar, 0, reinterpret_cast<LONG_PTR>(st));
  if (!(info->dwFlags & SHCMBF_HIDDEN)) ShowWindow(bar, SW_SHOWNA);
  Bars().push_back(bar);
  info->hwndMB = bar;
  return TRUE;
}
