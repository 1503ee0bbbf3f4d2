// Popup menus: TrackPopupMenuEx draws a menu as a topmost window and tracks
// it in a nested message loop (every window's messages and timers go on).
// Popup items open their submenu beside the level that holds them. A tap on
// an item chooses it when the stylus comes up on it; a tap outside every
// open level closes the menu. Keys: up / down, right / left (open / close a
// submenu), RETURN, ESCAPE.
#include <algorithm>
#include <memory>

#include "ce/menu.h"
#include "ce/ui_host.h"
#include "user/dialog_internal.h"
#include "user/menu_model.h"

namespace ce::user {
namespace {

// Each open menu level is a window of its own plus a copied, laid-out list of items, and one
// Tracker on the stack of TrackPopupMenuEx ties them together through g_tracker. Filter turns
// stylus messages into screen points for Pen and keys into calls to Key; these move the highlight,
// open or close levels through OpenSubmenu and CloseLevelsFrom, or set done to end the loop.
// PaintLevel finds its level by window handle in the same tracker. The tracker must therefore be
// set before the first OpenLevel and cleared only after the last level is closed.
constexpr WCHAR kMenuClass[] = u"CePopupMenu";

struct LevelItem {
  std::u16string text;
  UINT id = 0;
  UINT flags = 0;
  HMENU popup = 0;
  RECT rect{};  // client coordinates of the level's window
  bool Separator() const { return (flags & MF_SEPARATOR) != 0; }
  // An item flagged MF_POPUP but with a null handle counts as a plain item, so it is chosen rather
  // than opened.
  bool Popup() const { return (flags & MF_POPUP) != 0 && popup; }
  bool Enabled() const { return !(flags & (MF_GRAYED | MF_DISABLED)) && !Separator(); }
};

struct Level {
  HWND hwnd = 0;
  HMENU menu = 0;
  std::vector<LevelItem> items;
  // Index of the highlighted item, or -1 for none.
  int hot = -1;
};

struct Tracker {
  HWND owner = 0;
  UINT flags = 0;
  // Held by pointer so that a Level keeps its address when the vector grows: Key and OpenSubmenu
  // hold a reference to one level while another is pushed.
  std::vector<std::unique_ptr<Level>> levels;  // outermost first
  HFONT font = 0;
  bool done = false;
  // 0 means that nothing was chosen; TrackPopupMenuEx then posts no command.
  UINT chosen = 0;
  int pressedLevel = -1;  // the stylus went down on an item of this level
  int pressedItem = -1;
};

Tracker* g_tracker = nullptr;

int S() { return look::Scale(); }
int ItemHeight(HFONT font) { return look::FontHeight(font) + 10 * S(); }
int SeparatorHeight() { return 7 * S(); }

// Reads the menu's items and lays them out; the level's size in *size.
bool LoadLevel(Level* level, HMENU menu, HFONT font, SIZE* size) {
  // Fails only for an unknown menu, and then leaves *size unset.
  Menu* m = FindMenu(menu);
  if (!m) return false;
  level->menu = menu;
  level->items.clear();
  int s = S();
  int width = 80 * s, y = 2 * s;
  bool anyPopup = false;
  for (const MenuItem& mi : m->items) {
    LevelItem it;
    it.text = mi.text;
    it.id = mi.id;
    it.flags = mi.flags;
    it.popup = mi.popup;
    if (it.Popup()) anyPopup = true;
    int h = it.Separator() ? SeparatorHeight() : ItemHeight(font);
    it.rect = RECT{0, y, 0, y + h};
    y += h;
    // The 34 * s is the 16 * s check mark column and the 14 * s arrow column that PaintLevel keeps
    // free, plus 4 * s of slack. At scale 1 a text 60 wide asks for 94, and for 106 once any item
    // has a submenu.
    if (!it.Separator()) width = std::max<int>(width, look::TextSize(font, StripAmpersands(it.text)).cx + 34 * s);
    level->items.push_back(std::move(it));
  }
  if (anyPopup) width += 12 * s;
  width = std::min(width, ce::sim::ScreenWidth());
  // The sides can be set only now, since the widest item decides them for all; one pixel on each
  // side stays free for the border.
  for (auto& it : level->items) it.rect.left = 1, it.rect.right = width - 1;
  *size = SIZE{width, y + 2 * s};
  return true;
}

void PaintLevel(HWND hwnd) {
  look::ClientPaint paint(hwnd);
  if (!paint.dc) return;
  HDC dc = paint.dc;
  RECT rc = paint.rc;
  look::Fill(dc, rc, look::kWindow);
  Level* level = nullptr;
  // With no tracker or no matching level only the background and the border are drawn, as can
  // happen for a window already taken off the list by CloseLevelsFrom.
  if (g_tracker)
    for (auto& l : g_tracker->levels)
      if (l->hwnd == hwnd) level = l.get();
  if (level) {
    int s = S();
    for (size_t i = 0; i < level->items.size(); ++i) {
      const LevelItem& it = level->items[i];
      if (it.Separator()) {
        int y = (it.rect.top + it.rect.bottom) / 2;
        look::Fill(dc, RECT{it.rect.left + 4 * s, y, it.rect.right - 4 * s, y + s}, look::kShadow);
        continue;
      }
      bool hot = int(i) == level->hot && it.Enabled();
      if (hot) look::Fill(dc, it.rect, look::kHighlight);
      COLORREF color = !it.Enabled() ? look::kGrayText : hot ? look::kHighlightText : look::kText;
      if (it.flags & MF_CHECKED) look::Text(dc, g_tracker->font, u"\u2713", RECT{it.rect.left + 3 * s, it.rect.top, it.rect.left + 14 * s, it.rect.bottom}, DT_SINGLELINE | DT_VCENTER, color);
      RECT tr{it.rect.left + 16 * s, it.rect.top, it.rect.right - 14 * s, it.rect.bottom};
      look::Text(dc, g_tracker->font, it.text, tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT, color);
      if (it.Popup())
        look::DrawArrow(dc, RECT{it.rect.right - 14 * s, it.rect.top, it.rect.right - 2 * s, it.rect.bottom},
                        look::Arrow::Right, color);
    }
  }
  look::Frame(dc, rc, look::kBorder);
}

LRESULT MenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      // PaintLevel fills the whole client area itself, so reporting the background as erased
      // avoids drawing it twice.
      return 1;
    case WM_PAINT:
      PaintLevel(hwnd);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Where a menu of `size` goes for the point and the alignment flags, kept
// on the screen: flipped to the other side of the point when it would leave
// the screen there, else pushed inside.
POINT Place(int x, int y, SIZE size, UINT flags) {
  int sw = ce::sim::ScreenWidth(), sh = ce::sim::ScreenHeight();
  int left = (flags & TPM_RIGHTALIGN) ? x - size.cx : (flags & TPM_CENTERALIGN) ? x - size.cx / 2 : x;
  int top = (flags & TPM_BOTTOMALIGN) ? y - size.cy : (flags & TPM_VCENTERALIGN) ? y - size.cy / 2 : y;
  // Example: on a screen 240 wide, a menu 80 wide at x = 200 would end at 280, so it flips to 200
  // - 80 = 120. When the flip would start below 0 the clamp further down moves the menu instead.
  if (left + size.cx > sw && x - size.cx >= 0 && !(flags & (TPM_RIGHTALIGN | TPM_CENTERALIGN))) left = x - size.cx;
  if (left < 0 && (flags & TPM_RIGHTALIGN) && x + size.cx <= sw) left = x;
  if (top + size.cy > sh && y - size.cy >= 0 && !(flags & (TPM_BOTTOMALIGN | TPM_VCENTERALIGN))) top = y - size.cy;
  if (top < 0 && (flags & TPM_BOTTOMALIGN) && y + size.cy <= sh) top = y;
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires; a menu
  // larger than the screen starts at 0.
  left = std::clamp(left, 0, std::max(0, sw - size.cx));
  top = std::clamp(top, 0, std::max(0, sh - size.cy));
  return POINT{left, top};
}

// Adds a level to the tracker only once its menu is loaded and its window exists, so on false the
// list of levels is unchanged.
bool OpenLevel(HMENU menu, int x, int y, UINT flags) {
  auto level = std::make_unique<Level>();
  SIZE size;
  if (!LoadLevel(level.get(), menu, g_tracker->font, &size)) return false;
  POINT at = Place(x, y, size, flags);
  EnsureWindowClass(kMenuClass, MenuProc, 0);
  level->hwnd = CreateWindowExW(WS_EX_TOPMOST, kMenuClass, u"", WS_POPUP, at.x, at.y, size.cx, size.cy,
                                g_tracker->owner, 0, 0, nullptr);
  if (!level->hwnd) return false;
  // Taken before the push, which moves the level out of the local pointer.
  HWND h = level->hwnd;
  int index = int(g_tracker->levels.size());
  g_tracker->levels.push_back(std::move(level));
  if (IsWindow(g_tracker->owner)) SendMessageW(g_tracker->owner, WM_INITMENUPOPUP, WPARAM(menu), index);
  ShowWindow(h, SW_SHOWNA);
  // The outermost window holds the capture for all levels, so taps outside every level also arrive
  // here and Pen can close the menu.
  SetCapture(g_tracker->levels.front()->hwnd);
  return true;
}

void CloseLevelsFrom(size_t first) {
  while (g_tracker->levels.size() > first) {
    HWND h = g_tracker->levels.back()->hwnd;
    // The level leaves the list before its window is destroyed, so a message sent during the
    // destruction finds no half-closed level.
    g_tracker->levels.pop_back();
    if (IsWindow(h)) DestroyWindow(h);
  }
  if (!g_tracker->levels.empty()) SetCapture(g_tracker->levels.front()->hwnd);
}

RECT ScreenRectOf(const Level& level, int index) {
  RECT w;
  GetWindowRect(level.hwnd, &w);
  RECT r = level.items[size_t(index)].rect;
  return RECT{w.left + r.left, w.top + r.top, w.left + r.right, w.top + r.bottom};
}

// Opens the submenu of item `index` of level `li` beside it.
void OpenSubmenu(size_t li, int index) {
  // Deeper levels go first, so that the new submenu becomes level li + 1; this also closes an old
  // submenu when the new item turns out to have none.
  CloseLevelsFrom(li + 1);
  Level& level = *g_tracker->levels[li];
  level.hot = index;
  InvalidateRect(level.hwnd, nullptr, FALSE);
  const LevelItem& it = level.items[size_t(index)];
  if (!it.Popup() || !it.Enabled()) return;
  RECT r = ScreenRectOf(level, index);
  RECT w;
  GetWindowRect(level.hwnd, &w);
  // LoadLevel ignores nothing but an unknown menu, so this check guarantees that the probe below
  // gets a valid size.
  Menu* sub = FindMenu(it.popup);
  if (!sub) return;
  // To the right, or to the left when the right side has no room.
  auto probe = std::make_unique<Level>();
  SIZE size;
  LoadLevel(probe.get(), it.popup, g_tracker->font, &size);
  // When neither side has room it goes as far left as the screen allows.
  bool right = w.right - 2 * S() + size.cx <= ce::sim::ScreenWidth();
  // Submenus overlap their parent by 2 * S(). At scale 1, with a parent from 100 to 180, a submenu
  // 80 wide and a screen 240 wide, the right side would end at 258, so x becomes 100 + 2 - 80 =
  // 22.
  int x = right ? w.right - 2 * S() : std::max(0, w.left + 2 * S() - int(size.cx));
  OpenLevel(it.popup, x, r.top, TPM_LEFTALIGN);
}

void Choose(const LevelItem& it) {
  g_tracker->chosen = it.id;
  g_tracker->done = true;
}

// The level and item under a screen point (-1 when none).
void HitTest(POINT p, int* levelIndex, int* itemIndex) {
  *levelIndex = *itemIndex = -1;
  // Innermost first, because a submenu lies over the edge of its parent.
  for (int li = int(g_tracker->levels.size()) - 1; li >= 0; --li) {
    Level& level = *g_tracker->levels[size_t(li)];
    RECT w;
    GetWindowRect(level.hwnd, &w);
    if (p.x < w.left || p.x >= w.right || p.y < w.top || p.y >= w.bottom) continue;
    *levelIndex = li;
    for (size_t i = 0; i < level.items.size(); ++i) {
      RECT r = level.items[i].rect;
      if (p.y >= w.top + r.top && p.y < w.top + r.bottom && p.x >= w.left + r.left && p.x < w.left + r.right) {
        *itemIndex = int(i);
        break;
      }
    }
    // Stops at the first window hit even when no item is there: a tap on the border yields a level
    // with item -1, which Pen ignores instead of closing the menu.
    return;
  }
}

void Pen(UINT msg, POINT screen) {
  int li, ii;
  HitTest(screen, &li, &ii);
  if (msg == WM_LBUTTONDOWN) {
    g_tracker->pressedLevel = g_tracker->pressedItem = -1;
    if (li < 0) {
      g_tracker->done = true;  // a tap outside closes the menu; the tap is eaten
      return;
    }
    if (ii < 0) return;
    Level& level = *g_tracker->levels[size_t(li)];
    const LevelItem& it = level.items[size_t(ii)];
    if (!it.Enabled()) return;
    // A submenu opens on the press, and no pressed level is recorded, so the following stylus up
    // chooses nothing.
    if (it.Popup()) {
      OpenSubmenu(size_t(li), ii);
      return;
    }
    CloseLevelsFrom(size_t(li) + 1);
    level.hot = ii;
    g_tracker->pressedLevel = li;
    g_tracker->pressedItem = ii;
    InvalidateRect(level.hwnd, nullptr, FALSE);
    return;
  }
  // Moves and ups count only after a press on a plain item, so the end of a press made before the
  // menu opened has no effect.
  if (g_tracker->pressedLevel < 0) return;
  Level& level = *g_tracker->levels[size_t(g_tracker->pressedLevel)];
  // Any enabled plain item of the pressed level qualifies, not just the one first pressed:
  // pressing the first item, sliding to the third and lifting there chooses the third.
  bool same = li == g_tracker->pressedLevel && ii >= 0 && level.items[size_t(ii)].Enabled() && !level.items[size_t(ii)].Popup();
  if (msg == WM_MOUSEMOVE) {
    int hot = same ? ii : -1;
    if (hot != level.hot) {
      level.hot = hot;
      InvalidateRect(level.hwnd, nullptr, FALSE);
    }
    return;
  }
  if (msg == WM_LBUTTONUP) {
    g_tracker->pressedLevel = g_tracker->pressedItem = -1;
    if (same) Choose(level.items[size_t(ii)]);
  }
}

int NextItem(const Level& level, int from, int step) {
  int n = int(level.items.size());
  // With no highlight the search starts just outside the list: of 4 items, down tries 0 first, and
  // up tries (0 - 1) wrapped to 3.
  int start = from >= 0 ? from : (step > 0 ? -1 : 0);
  // Running k up to n comes back to the start item itself, so a lone enabled item stays selected;
  // an empty level skips the loop and gives -1.
  for (int k = 1; k <= n; ++k) {
    int i = ((start + step * k) % n + n) % n;
    if (level.items[size_t(i)].Enabled()) return i;
  }
  return -1;
}

void Key(WPARAM vk) {
  // Keys act on the innermost level. There is always one here, because inside the loop no path
  // closes level 0; otherwise this subtraction would wrap.
  size_t li = g_tracker->levels.size() - 1;
  Level& level = *g_tracker->levels[li];
  switch (vk) {
    case VK_DOWN:
    case VK_UP: {
      int next = NextItem(level, level.hot, vk == VK_DOWN ? 1 : -1);
      if (next >= 0) level.hot = next;
      InvalidateRect(level.hwnd, nullptr, FALSE);
      break;
    }
    case VK_RIGHT:
    case VK_RETURN:
      if (level.hot >= 0 && level.items[size_t(level.hot)].Enabled()) {
        const LevelItem& it = level.items[size_t(level.hot)];
        if (it.Popup()) {
          OpenSubmenu(li, level.hot);
          // OpenSubmenu may open nothing, so the new level is checked for before its first enabled
          // item is highlighted. A submenu opened by stylus starts without a highlight.
          if (g_tracker->levels.size() > li + 1) {
            Level& sub = *g_tracker->levels.back();
            sub.hot = NextItem(sub, -1, 1);
          }
        } else if (vk == VK_RETURN) {
          Choose(it);
        }
      }
      break;
    case VK_LEFT:
    case VK_ESCAPE:
      // ESCAPE steps back one level at a time and ends the menu only at the outermost; LEFT does
      // nothing there.
      if (li > 0) CloseLevelsFrom(li);
      else if (vk == VK_ESCAPE) g_tracker->done = true;
      break;
    default:
      break;
  }
}

bool Filter(MSG& m) {
  switch (m.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: {
      POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      // The point is relative to the window that got the message, while the levels are separate
      // windows, so hit testing uses screen coordinates.
      if (m.hwnd) ClientToScreen(m.hwnd, &p);
      Pen(m.message, p);
      return true;
    }
    case WM_KEYDOWN:
      Key(m.wParam);
      return true;
    case WM_KEYUP:
    case WM_CHAR:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool PopupOpen() { return g_tracker && !g_tracker->levels.empty(); }

// Finds an item by its text without ampersands, searching the shown levels from the innermost. For
// an item in a submenu still closed, *out is the rectangle of the parent item and *viaPopup its
// text, so the caller knows which item to open first; an empty *viaPopup means the item itself is
// shown. On false both are left alone.
bool PopupItemScreenRect(std::u16string_view text, RECT* out, std::u16string* viaPopup) {
  if (!PopupOpen()) return false;
  std::u16string want = StripAmpersands(text);
  for (int li = int(g_tracker->levels.size()) - 1; li >= 0; --li) {
    Level& level = *g_tracker->levels[size_t(li)];
    for (size_t i = 0; i < level.items.size(); ++i) {
      if (level.items[i].Separator() || StripAmpersands(level.items[i].text) != want) continue;
      *out = ScreenRectOf(level, int(i));
      if (viaPopup) viaPopup->clear();
      return true;
    }
  }
  // Not shown: look one level down, in the submenus of the shown levels.
  for (int li = int(g_tracker->levels.size()) - 1; li >= 0; --li) {
    Level& level = *g_tracker->levels[size_t(li)];
    for (size_t i = 0; i < level.items.size(); ++i) {
      Menu* sub = level.items[i].Popup() ? FindMenu(level.items[i].popup) : nullptr;
      if (!sub) continue;
      for (const MenuItem& mi : sub->items) {
        if ((mi.flags & MF_SEPARATOR) || StripAmpersands(mi.text) != want) continue;
        *out = ScreenRectOf(level, int(i));
        if (viaPopup) *viaPopup = level.items[i].text;
        return true;
      }
    }
  }
  return false;
}

namespace {

// Moves an open level off the excluded area when it overlaps it: beside it
// (to its right, else to its left), or with TPM_VERTICAL below it (else
// above it); never past the screen's left or top edge.
void KeepClearOf(HWND level, const RECT& ex, bool vertical) {
  RECT w;
  GetWindowRect(level, &w);
  bool overlaps = w.left < ex.right && w.right > ex.left && w.top < ex.bottom && w.bottom > ex.top;
  if (!overlaps) return;
  int width = w.right - w.left, height = w.bottom - w.top;
  if (vertical) {
    int ny = ex.bottom + height <= ce::sim::ScreenHeight() ? ex.bottom : ex.top - height;
    MoveWindow(level, w.left, std::max(0, ny), width, height, TRUE);
  } else {
    // Example: with an excluded area from 100 to 200, a menu 80 wide and a screen 240 wide, the
    // right side would end at 280, so the menu goes to 100 - 80 = 20.
    int nx = ex.right + width <= ce::sim::ScreenWidth() ? ex.right : ex.left - width;
    MoveWindow(level, std::max(0, nx), w.top, width, height, TRUE);
  }
}

}  // namespace

}  // namespace ce::user

using namespace ce::user;

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, TPMPARAMS* params) {
  if (!FindMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (g_tracker) {
    SetLastError(ERROR_POSSIBLE_DEADLOCK);  // one menu is tracked at a time
    return FALSE;
  }
  Tracker tracker;
  tracker.owner = hwnd;
  tracker.flags = flags;
  tracker.font = look::CreateDialogFont(9);
  g_tracker = &tracker;
  // Capture and focus are noted before OpenLevel, which takes the capture.
  HWND oldCapture = GetCapture();
  HWND focusBefore = GetFocus();
  bool opened = OpenLevel(menu, x, y, flags);
  if (opened && params && params->cbSize == sizeof(TPMPARAMS))
    KeepClearOf(tracker.levels.front()->hwnd, params->rcExclude, (flags & TPM_VERTICAL) != 0);
  if (opened) {
    if (IsWindow(hwnd)) SendMessageW(hwnd, WM_ENTERMENULOOP, 0, 0);
    RunModalLoop([&] { return tracker.done || !IsWindow(tracker.levels.front()->hwnd); }, Filter);
  }
  // Runs after a failed open too, as does the restoring below, so both ways out leave the same
  // state.
  CloseLevelsFrom(0);
  // Cleared before the owner gets its closing messages, so that a handler may track another menu
  // without meeting ERROR_POSSIBLE_DEADLOCK.
  g_tracker = nullptr;
  if (GetCapture() == 0 && oldCapture && IsWindow(oldCapture)) SetCapture(oldCapture);
  else if (GetCapture() && !IsWindow(GetCapture())) ReleaseCapture();
  // PaintLevel draws with this font, so it is deleted only after every level is closed.
  if (tracker.font) DeleteObject(tracker.font);
  RestoreFocusAfterModal(focusBefore, hwnd);
  if (!opened) return FALSE;
  if (IsWindow(hwnd)) SendMessageW(hwnd, WM_EXITMENULOOP, 0, 0);
  // The caller gets the id itself, or 0 when the menu closed without a choice, and no WM_COMMAND
  // follows.
  if (flags & TPM_RETURNCMD) return BOOL(tracker.chosen);
  // Posted, not sent, so the command is handled after this call has returned.
  if (tracker.chosen && !(flags & TPM_NONOTIFY) && IsWindow(hwnd))
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(tracker.chosen, 0), 0);
  return TRUE;
}

namespace ce::sim {
bool PopupMenuOpen() {
  bool open = false;
  // g_tracker has no lock, so the check goes through OnUi instead of reading it directly.
  OnUi([&] { open = ce::user::PopupOpen(); });
  return open;
}
}  // namespace ce::sim
