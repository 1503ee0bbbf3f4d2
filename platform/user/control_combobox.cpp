// COMBOBOX: a drop-down list (CBS_DROPDOWNLIST, pick only) or a drop-down box
// with its own edit field (CBS_DROPDOWN). Entries keep the order they were
// added in. A tap drops the list, a topmost window below the box (above it
// when the screen ends) with a vertical scroll bar for WS_VSCROLL, shown
// disabled when every entry fits and CBS_DISABLENOSCROLL is set. A tap on
// an entry selects it and closes the list; a tap outside closes it. Typing
// into the edit field of a drop-down box leaves no entry selected.
#include <algorithm>

#include "ce/ui_host.h"
#include "user/control_routes.h"
#include "user/dialog_internal.h"

namespace ce::user {
namespace {

// Two window procedures share one ComboState here: ComboProc serves the box through kRoutes, and
// ListProc serves the dropped popup, which finds its box by the handle kept in its window slot 0.
// DropList creates the popup and gives it the capture, ListPen and KeyDown turn input into Choose,
// and CloseList takes the popup down. Choices made by the user go through Choose, which tells the
// parent; selections made by message go through SetSel, which sends no CBN_SELCHANGE. A parent may
// destroy the box while it handles a notification, which is why several callers test IsWindow
// before going on.
constexpr WCHAR kListClass[] = u"CeComboList";
constexpr int kEditId = 1001;

struct Entry {
  std::u16string text;
  // The caller's own value, handed back unchanged by CB_GETITEMDATA; new entries start with 0.
  LPARAM data = 0;
};

// One per box, allocated in OnNcCreate. Painting and text reads index items with cursel after
// testing just for >= 0, so whatever changes items must leave cursel at -1 or on an existing
// entry.
struct ComboState {
  std::vector<Entry> items;
  int cursel = -1;
  int hot = -1;          // entry marked in the dropped list
  int top = 0;           // first entry shown in the list
  HWND list = 0;         // the dropped list, 0 when closed
  HWND edit = 0;         // CBS_DROPDOWN: the edit field
  HFONT font = 0;
  // Resize shrinks the window to the closed height, so this is the one record of the room the list
  // may take. LayoutOf subtracts the box's present height from it.
  int fullHeight = 0;    // the height asked for at creation: box and list
  bool focus = false;
  // Set by a press on an entry and cleared by the lift, so that a lift without such a press
  // chooses nothing.
  bool pressedInList = false;
  bool syncing = false;  // the box itself is setting the edit field's text
  int scrollDrag = 0;    // list: 1 while the stylus went down on the scroll bar
};

ComboState* StateOf(HWND hwnd) { return ControlStateOf<ComboState>(hwnd); }
DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongW(hwnd, GWL_STYLE)); }
// The low two style bits are a number, not flags: 1 is CBS_SIMPLE, 2 CBS_DROPDOWN and 3
// CBS_DROPDOWNLIST. Testing a single bit would also match the pick-only kind.
bool IsDropDown(HWND hwnd) { return (StyleOf(hwnd) & 3) == CBS_DROPDOWN || (StyleOf(hwnd) & 3) == CBS_SIMPLE; }

int ItemHeight(ComboState* st) { return look::FontHeight(st->font) + 2 * look::Scale(); }
int ButtonWidth() { return 13 * look::Scale(); }
int ScrollWidth() { return 13 * look::Scale(); }

// Folds the ASCII letters a to z and nothing else, so accented letters have to match exactly.
// Strings of different length are unequal.
bool FoldEq(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The list's geometry: how many entries show, and whether a scroll bar shows
// (and is enabled).
struct ListLayout {
  int rows = 1;
  int itemH = 0;
  bool bar = false;
  bool barEnabled = false;
};

// Worked out afresh for each paint, tap and key, so it follows changes to the entries, font and
// style. Painting and hit testing both rely on it and so agree.
ListLayout LayoutOf(HWND combo, ComboState* st) {
  ListLayout l;
  l.itemH = ItemHeight(st);
  RECT rc;
  GetWindowRect(combo, &rc);
  // Room for the list is the creation height less the closed box, but at least one entry plus the
  // two border pixels, even if the box was created with no extra height.
  int listH = std::max(st->fullHeight - (rc.bottom - rc.top), l.itemH + 2);
  // With fullHeight 120, a box 20 high and entries 16 high, listH is 100 and (100 - 2) / 16 gives
  // 6 entries.
  int fit = std::max(1, (listH - 2) / l.itemH);
  int count = int(st->items.size());
  // The list shrinks to its entries: where 6 fit, 4 entries give 4 rows. An empty list keeps one
  // blank row.
  l.rows = std::max(1, std::min(fit, count));
  bool overflow = count > fit;
  DWORD style = StyleOf(combo);
  l.bar = (style & WS_VSCROLL) && (overflow || (style & CBS_DISABLENOSCROLL));
  l.barEnabled = l.bar && overflow;
  return l;
}

// Limits top so that the last page stays full: 10 entries in 6 rows allow 0 to 4. When everything
// fits the one valid value is 0.
void ClampTop(ComboState* st, const ListLayout& l) {
  int maxTop = std::max(0, int(st->items.size()) - l.rows);
  st->top = std::clamp(st->top, 0, maxTop);
}

void EnsureVisible(ComboState* st, const ListLayout& l, int index) {
  if (index < 0) return;
  if (index < st->top) st->top = index;
  // Scrolls just far enough to make index the last row: index 8 with 6 rows and top 0 gives top 3,
  // showing entries 3 to 8.
  if (index >= st->top + l.rows) st->top = index - l.rows + 1;
  ClampTop(st, l);
}

// Copies the selected entry into the edit field, or empties the field when nothing is selected,
// then selects all of its text. A pick-only box has no field and needs nothing.
void SyncEdit(HWND hwnd, ComboState* st) {
  if (!st->edit) return;
  const std::u16string text = st->cursel >= 0 ? st->items[size_t(st->cursel)].text : u"";
  // The edit field answers WM_SETTEXT with EN_CHANGE. Without this flag OnCommand would take that
  // for typing and reset the cursel that was just set.
  st->syncing = true;
  SendMessageW(st->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(st->edit, EM_SETSEL, 0, -1);
  st->syncing = false;
  (void)hwnd;
}

// An index outside the entries becomes -1, which keeps cursel valid. The parent is not told;
// Choose does that for the user's picks.
void SetSel(HWND hwnd, ComboState* st, int index) {
  st->cursel = (index >= 0 && index < int(st->items.size())) ? index : -1;
  SyncEdit(hwnd, st);
  InvalidateRect(hwnd, nullptr, FALSE);
}

void CloseList(HWND hwnd, ComboState* st, bool notify) {
  if (!st->list) return;
  HWND list = st->list;
  // Cleared before the capture is released and the window destroyed. The WM_CAPTURECHANGED that
  // follows then finds that st->list no longer matches, and CBN_CLOSEUP is not sent twice.
  st->list = 0;
  if (GetCapture() == list) ReleaseCapture();
  DestroyWindow(list);
  InvalidateRect(hwnd, nullptr, FALSE);
  // Comes last, because the parent may destroy the box in its handler and st would go with it.
  if (notify) NotifyParent(hwnd, CBN_CLOSEUP);
}

void Choose(HWND hwnd, ComboState* st, int index) {
  // Compared before SetSel overwrites cursel. Picking the entry already selected sends no
  // CBN_SELCHANGE.
  bool changed = index != st->cursel;
  SetSel(hwnd, st, index);
  if (changed) NotifyParent(hwnd, CBN_SELCHANGE);
}

void DropList(HWND hwnd, ComboState* st) {
  if (st->list || !IsWindowEnabled(hwnd)) return;
  // Sent before the layout is computed, so entries the parent adds while handling it count towards
  // the height of the list.
  NotifyParent(hwnd, CBN_DROPDOWN);
  // The handler may have destroyed the box or dropped the list itself; going on would use freed
  // state or create a second popup.
  if (!IsWindow(hwnd) || st->list) return;
  ListLayout l = LayoutOf(hwnd, st);
  st->hot = st->cursel;
  EnsureVisible(st, l, st->cursel);
  RECT rc;
  GetWindowRect(hwnd, &rc);
  int h = l.rows * l.itemH + 2;
  int y = rc.bottom;
  // Moves above the box only if the list fits there. On a screen 240 high, a box from 200 to 220
  // with a list 100 high gets y = 100; if neither side has room the list stays below.
  if (y + h > ce::sim::ScreenHeight() && rc.top - h >= 0) y = rc.top - h;
  // Climbs past child windows, since a popup has to be owned by a top-level window.
  HWND top = GetParent(hwnd);
  while (top && (DWORD(GetWindowLongW(top, GWL_STYLE)) & WS_CHILD)) top = GetParent(top);
  st->list = CreateWindowExW(WS_EX_TOPMOST, kListClass, u"", WS_POPUP | WS_VISIBLE, rc.left, y,
                             rc.right - rc.left, h, top, 0, 0, nullptr);
  if (!st->list) return;
  // Ties the popup to its box. A message that arrives during creation still finds 0 here, and
  // ListProc and ListPen both allow for that.
  SetWindowLongPtrW(st->list, 0, LONG_PTR(hwnd));
  // With the capture, a tap anywhere outside also reaches ListPen, which can then close the list.
  SetCapture(st->list);
  InvalidateRect(hwnd, nullptr, FALSE);
}

void PaintBox(HWND hwnd, ComboState* st) {
  look::ClientPaint paint(hwnd);
  if (!paint.dc) return;
  HDC dc = paint.dc;
  RECT rc = paint.rc;
  bool enabled = !(StyleOf(hwnd) & WS_DISABLED);
  int s = look::Scale();
  look::Fill(dc, rc, look::kWindow);
  RECT button{rc.right - ButtonWidth(), rc.top, rc.right, rc.bottom};
  // The button is drawn darker while the list is down, so opening and closing the list both
  // invalidate the box.
  look::Fill(dc, button, st->list ? look::kShadow : look::kFace);
  look::Frame(dc, button, enabled ? look::kBorder : look::kGrayText);
  look::DrawArrow(dc, button, look::Arrow::Down, enabled ? look::kText : look::kGrayText);
  // In a box with an edit field the child window draws the text, and only the button and frame are
  // painted here.
  if (!st->edit) {
    RECT tr{rc.left + 1, rc.top + 1, button.left, rc.bottom - 1};
    // While the list is down the highlight belongs to the entry marked there, so the box itself
    // drops its own.
    bool marked = st->focus && !st->list;
    if (marked) look::Fill(dc, RECT{tr.left + s, tr.top + s, tr.right - s, tr.bottom - s}, look::kHighlight);
    if (st->cursel >= 0) {
      RECT text{tr.left + 2 * s, tr.top, tr.right - s, tr.bottom};
      look::Text(dc, st->font, st->items[size_t(st->cursel)].text, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                 !enabled ? look::kGrayText : marked ? look::kHighlightText : look::kText);
    }
  }
  look::Frame(dc, rc, enabled ? look::kBorder : look::kGrayText);
}

void PaintList(HWND list, HWND combo, ComboState* st) {
  look::ClientPaint paint(list);
  if (!paint.dc) return;
  HDC dc = paint.dc;
  RECT rc = paint.rc;
  ListLayout l = LayoutOf(combo, st);
  // Entries may have gone since the last paint, so top is brought back into range before it is
  // used as an index.
  ClampTop(st, l);
  int s = look::Scale();
  look::Fill(dc, rc, look::kWindow);
  // ListPen and ComboEntryScreenRect compute the same edge; change all three together or taps will
  // miss what is drawn.
  int right = rc.right - 1 - (l.bar ? ScrollWidth() : 0);
  for (int row = 0; row < l.rows; ++row) {
    int index = st->top + row;
    if (index >= int(st->items.size())) break;
    RECT ir{rc.left + 1, rc.top + 1 + row * l.itemH, right, rc.top + 1 + (row + 1) * l.itemH};
    bool hot = index == st->hot;
    if (hot) look::Fill(dc, ir, look::kHighlight);
    RECT tr{ir.left + 2 * s, ir.top, ir.right - s, ir.bottom};
    look::Text(dc, st->font, st->items[size_t(index)].text, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
               hot ? look::kHighlightText : look::kText);
  }
  if (l.bar) {
    RECT bar{right, rc.top + 1, rc.right - 1, rc.bottom - 1};
    look::Fill(dc, bar, look::kFace);
    COLORREF arrow = l.barEnabled ? look::kText : look::kGrayText;
    int bw = bar.right - bar.left;
    RECT up{bar.left, bar.top, bar.right, bar.top + bw};
    RECT down{bar.left, bar.bottom - bw, bar.right, bar.bottom};
    look::Frame(dc, up, look::kShadow);
    look::Frame(dc, down, look::kShadow);
    look::DrawArrow(dc, up, look::Arrow::Up, arrow);
    look::DrawArrow(dc, down, look::Arrow::Down, arrow);
    int track = down.top - up.bottom;
    int count = int(st->items.size());
    if (l.barEnabled && track > 4 && count > 0) {
      // The thumb's share of the track is the visible share of the entries, with a minimum height
      // so that it stays visible in long lists.
      int thumbH = std::max(6 * s, track * l.rows / count);
      int range = std::max(1, count - l.rows);
      // Spreads the free track over the possible top values. With 20 entries, 5 rows and a track
      // of 80 the thumb is 20 high, and at top 15 it starts at 60 * 15 / 15 = 60 and ends exactly
      // at the lower arrow.
      int thumbTop = up.bottom + (track - thumbH) * st->top / range;
      look::Fill(dc, RECT{bar.left + s, thumbTop, bar.right - s, thumbTop + thumbH}, look::kShadow);
    }
    look::Frame(dc, bar, look::kShadow);
  }
  look::Frame(dc, rc, look::kBorder);
}

// The list's answer to the stylus (client coordinates of the list).
void ListPen(HWND list, UINT msg, POINT p) {
  HWND combo = HWND(GetWindowLongPtrW(list, 0));
  // The box may be gone while its popup still receives messages, so the handle is tested before
  // its state is fetched.
  ComboState* st = IsWindow(combo) ? StateOf(combo) : nullptr;
  if (!st) return;
  RECT rc;
  GetClientRect(list, &rc);
  bool inside = p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.bottom;
  ListLayout l = LayoutOf(combo, st);
  int barLeft = rc.right - 1 - (l.bar ? ScrollWidth() : 0);
  int row = (p.y - rc.top - 1) / std::max(1, l.itemH);
  int index = st->top + row;
  // The test p.y > rc.top is needed for the top border: there (0 - 1) / itemH truncates to row 0,
  // which would count as the first entry. On the bottom border row equals l.rows and is refused by
  // the last test.
  bool onItem = inside && p.x < barLeft && p.y > rc.top && index < int(st->items.size()) && row < l.rows;
  if (msg == WM_LBUTTONDOWN) {
    if (!inside) {
      CloseList(combo, st, true);  // a tap outside closes the list and is eaten
      return;
    }
    if (!onItem) {
      // A press on the scroll bar or a blank row must not let the following lift choose an entry.
      st->pressedInList = false;
      if (l.barEnabled && p.x >= barLeft) {
        int bw = ScrollWidth();
        // The arrows move by one entry and the track by a page, up or down depending on which half
        // of the list was tapped, not on the thumb. The result may overshoot either end until
        // ClampTop corrects it.
        if (p.y < rc.top + 1 + bw) st->top--;
        else if (p.y >= rc.bottom - 1 - bw) st->top++;
        else if (p.y < rc.top + (rc.bottom - rc.top) / 2) st->top -= l.rows;
        else st->top += l.rows;
        ClampTop(st, l);
        InvalidateRect(list, nullptr, FALSE);
      }
      return;
    }
    st->pressedInList = true;
    st->hot = index;
    InvalidateRect(list, nullptr, FALSE);
    return;
  }
  if (msg == WM_MOUSEMOVE) {
    // Dragging moves the mark only after a press on an entry. Off the entries the last mark stays.
    if (st->pressedInList && onItem && index != st->hot) {
      st->hot = index;
      InvalidateRect(list, nullptr, FALSE);
    }
    return;
  }
  if (msg == WM_LBUTTONUP) {
    // The tap that drops the list gives it the capture on the way down, so the lift of that same
    // tap arrives here. Ignoring it keeps the list open.
    if (!st->pressedInList) return;
    st->pressedInList = false;
    // Lifting away from the entries cancels the pick and leaves the list open.
    if (!onItem) return;
    // The parent gets CBN_SELCHANGE first and CBN_CLOSEUP after it. The box is tested in between
    // because the first handler may destroy it.
    Choose(combo, st, index);
    if (IsWindow(combo)) CloseList(combo, st, true);
  }
}

LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      HWND combo = HWND(GetWindowLongPtrW(hwnd, 0));
      ComboState* st = IsWindow(combo) ? StateOf(combo) : nullptr;
      if (st) {
        PaintList(hwnd, combo, st);
      } else {
        // With no box to draw from, the paint is still begun and ended to validate the window;
        // otherwise WM_PAINT would keep coming.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      ListPen(hwnd, msg, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_CAPTURECHANGED: {
      // Losing the capture to someone else closes the list.
      HWND combo = HWND(GetWindowLongPtrW(hwnd, 0));
      ComboState* st = IsWindow(combo) ? StateOf(combo) : nullptr;
      // CloseList has already cleared st->list when it releases the capture itself, so this
      // handles just the case where another window took it.
      if (st && st->list == hwnd && HWND(lParam) != hwnd) {
        st->list = 0;
        // The window is in the middle of a capture change, so it is not destroyed here. The posted
        // WM_CLOSE reaches DefWindowProcW later, which destroys it.
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        InvalidateRect(combo, nullptr, FALSE);
        NotifyParent(combo, CBN_CLOSEUP);
      }
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// With the list down the keys move the mark alone, and cursel changes on Return. With the list
// closed, up and down select at once and notify the parent.
void KeyDown(HWND hwnd, ComboState* st, WPARAM vk) {
  int count = int(st->items.size());
  if (st->list) {
    ListLayout l = LayoutOf(hwnd, st);
    switch (vk) {
      case VK_UP: st->hot = std::max(0, st->hot - 1); break;
      // With nothing marked, hot is -1 and the first press goes to entry 0.
      case VK_DOWN: st->hot = std::min(count - 1, st->hot + 1); break;
      case VK_PRIOR: st->hot = std::max(0, st->hot - l.rows); break;
      // Pages by the visible rows and stops at the last entry: from hot 7 with 6 rows and 10
      // entries it goes to 9.
      case VK_NEXT: st->hot = std::min(count - 1, st->hot + l.rows); break;
      case VK_RETURN:
        if (st->hot >= 0) Choose(hwnd, st, st->hot);
        if (IsWindow(hwnd)) CloseList(hwnd, st, true);
        return;
      case VK_ESCAPE:
      case VK_F4:
        // Closes without Choose, so the selection stays as it was before the list dropped.
        CloseList(hwnd, st, true);
        return;
      default: return;
    }
    EnsureVisible(st, l, st->hot);
    InvalidateRect(st->list, nullptr, FALSE);
    return;
  }
  switch (vk) {
    case VK_F4: DropList(hwnd, st); return;
    case VK_UP:
      // With nothing selected, up starts at the first entry. At the first entry the index does not
      // change, so Choose sends no CBN_SELCHANGE.
      if (count > 0) Choose(hwnd, st, st->cursel < 0 ? 0 : std::max(0, st->cursel - 1));
      return;
    case VK_DOWN:
      if (count > 0) Choose(hwnd, st, std::min(count - 1, st->cursel + 1));
      return;
    default: return;
  }
}

// Keeps the width but sets the height from the font, whatever height was asked for. Runs at
// creation and again for each new font.
void Resize(HWND hwnd, ComboState* st) {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  int h = look::ComboClosedHeight(st->font);
  int w = rc.right - rc.left;
  SetWindowPos(hwnd, 0, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Inset by the one-pixel frame and ending where the button begins: with w 100 and a button 13
  // wide the field covers x 1 to 87.
  if (st->edit) MoveWindow(st->edit, 1, 1, std::max(0, w - ButtonWidth() - 1), std::max(0, h - 2), TRUE);
}

// The message carries no buffer size, so the caller must supply room for the text and its
// terminating null. CB_GETLBTEXTLEN gives the length without the null.
size_t Copy(const std::u16string& text, LPARAM buffer) {
  auto* out = reinterpret_cast<LPWSTR>(buffer);
  if (!out) return 0;
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return text.size();
}

// A null pointer counts as an empty string.
std::u16string TextParam(LPARAM lParam) {
  auto* text = reinterpret_cast<LPCWSTR>(lParam);
  return text ? std::u16string(text) : std::u16string();
}

namespace {

// The state is created here so that it exists when OnCreate fills in the edit field. It is kept in
// window slot 0.
LRESULT OnNcCreate(HWND hwnd, ComboState*, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = new ComboState;
  auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
  // This has to be read now, because Resize in OnCreate replaces the height.
  s->fullHeight = cs ? cs->cy : 0;
  SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT OnCreate(HWND hwnd, ComboState* st, UINT, WPARAM, LPARAM) {
  // The field's size is a placeholder; the Resize below puts it in place.
  if (IsDropDown(hwnd)) {
    st->edit = CreateWindowExW(0, WC_EDITW, u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 1, 1, 10, 10, hwnd,
                               HMENU(kEditId), 0, nullptr);
  }
  Resize(hwnd, st);
  return 0;
}

// The popup is owned by the top-level window, not by the box, so it would outlive the box if it
// were not closed here. No CBN_CLOSEUP is sent during destruction.
LRESULT OnDestroy(HWND hwnd, ComboState* st, UINT, WPARAM, LPARAM) {
  CloseList(hwnd, st, false);
  return 0;
}

LRESULT OnSetFont(HWND hwnd, ComboState* st, UINT, WPARAM wParam, LPARAM lParam) {
  st->font = HFONT(wParam);
  if (st->edit) SendMessageW(st->edit, WM_SETFONT, wParam, lParam);
  // The closed height follows the font, and the edit field has to follow the box.
  Resize(hwnd, st);
  if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnEnable(HWND hwnd, ComboState* st, UINT, WPARAM wParam, LPARAM) {
  if (st->edit) EnableWindow(st->edit, wParam ? TRUE : FALSE);
  // A disabled box cannot stay dropped; DropList likewise refuses to open one.
  if (!wParam) CloseList(hwnd, st, true);
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnPaint(HWND hwnd, ComboState* st, UINT, WPARAM, LPARAM) {
  PaintBox(hwnd, st);
  return 0;
}

// A box with an edit field passes the focus on, and st->focus is then set when EN_SETFOCUS comes
// back through OnCommand.
LRESULT OnSetFocus(HWND hwnd, ComboState* st, UINT, WPARAM, LPARAM) {
  if (st->edit) {
    SetFocus(st->edit);  // the edit field reports CBN_SETFOCUS
    return 0;
  }
  st->focus = true;
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyParent(hwnd, CBN_SETFOCUS);
  return 0;
}

LRESULT OnKillFocus(HWND hwnd, ComboState* st, UINT, WPARAM, LPARAM) {
  // This happens when OnSetFocus hands the focus to the edit field. The field reports the real
  // loss of focus through EN_KILLFOCUS.
  if (st->edit) return 0;
  st->focus = false;
  CloseList(hwnd, st, true);
  if (!IsWindow(hwnd)) return 0;
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyParent(hwnd, CBN_KILLFOCUS);
  return 0;
}

// Handles notifications from the edit field, recognised by its handle in lParam. The extra test of
// st->edit keeps a command with lParam 0 from matching a box that has no field.
LRESULT OnCommand(HWND hwnd, ComboState* st, UINT, WPARAM wParam, LPARAM lParam) {
  // From the edit field.
  if (HWND(lParam) == st->edit && st->edit) {
    switch (HIWORD(wParam)) {
      case EN_CHANGE:
        if (!st->syncing) {
          // Typed by the user: no entry is selected any more.
          st->cursel = -1;
          NotifyParent(hwnd, CBN_EDITCHANGE);
        }
        break;
      case EN_SETFOCUS:
        st->focus = true;
        NotifyParent(hwnd, CBN_SETFOCUS);
        break;
      case EN_KILLFOCUS:
        st->focus = false;
        CloseList(hwnd, st, true);
        if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_KILLFOCUS);
        break;
      default: break;
    }
  }
  return 0;
}

LRESULT OnPenDown(HWND hwnd, ComboState* st, UINT, WPARAM, LPARAM) {
  SetFocus(hwnd);
  // Focus changes send notifications, and a handler may have destroyed the box.
  if (!IsWindow(hwnd)) return 0;
  if (st->list) CloseList(hwnd, st, true);
  else DropList(hwnd, st);
  return 0;
}

LRESULT OnKeyDown(HWND hwnd, ComboState* st, UINT, WPARAM wParam, LPARAM) {
  KeyDown(hwnd, st, wParam);
  return 0;
}

// Characters that reach the box itself are typed into the edit field; a pick-only box ignores
// them.
LRESULT OnChar(HWND, ComboState* st, UINT, WPARAM wParam, LPARAM lParam) {
  if (st->edit) return SendMessageW(st->edit, WM_CHAR, wParam, lParam);
  return 0;
}

// With an edit field this sets the field's text, shielded by syncing so that it does not count as
// typing. A pick-only box can show nothing but its entries, so it selects the first one equal to
// the text apart from ASCII case, or returns CB_ERR.
LRESULT OnSetText(HWND hwnd, ComboState* st, UINT, WPARAM, LPARAM lParam) {
  std::u16string text = TextParam(lParam);
  if (st->edit) {
    st->syncing = true;
    LRESULT r = SendMessageW(st->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    st->syncing = false;
    return r;
  }
  for (size_t i = 0; i < st->items.size(); ++i)
    if (FoldEq(st->items[i].text, text)) {
      SetSel(hwnd, st, int(i));
      return TRUE;
    }
  return CB_ERR;
}

LRESULT OnGetText(HWND, ComboState* st, UINT, WPARAM wParam, LPARAM lParam) {
  if (st->edit) return SendMessageW(st->edit, WM_GETTEXT, wParam, lParam);
  auto* buffer = reinterpret_cast<LPWSTR>(lParam);
  if (!buffer || wParam == 0) return 0;
  const std::u16string text = st->cursel >= 0 ? st->items[size_t(st->cursel)].text : u"";
  // wParam counts the terminating null: a buffer of 4 takes "Hel" from "Hello" and returns 3.
  size_t n = std::min(text.size(), size_t(wParam) - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return LRESULT(n);
}

LRESULT OnGetTextLength(HWND, ComboState* st, UINT, WPARAM, LPARAM) {
  if (st->edit) return SendMessageW(st->edit, WM_GETTEXTLENGTH, 0, 0);
  return st->cursel >= 0 ? LRESULT(st->items[size_t(st->cursel)].text.size()) : 0;
}

// Appends and returns the new entry's index, which is the count before the call.
LRESULT OnCbAddString(HWND, ComboState* st, UINT, WPARAM, LPARAM lParam) {
  st->items.push_back(Entry{TextParam(lParam), 0});
  if (st->list) InvalidateRect(st->list, nullptr, FALSE);
  return LRESULT(st->items.size() - 1);
}

LRESULT OnCbInsertString(HWND, ComboState* st, UINT, WPARAM wParam, LPARAM lParam) {
  // Takes the low 32 bits as signed, so both 0xFFFFFFFF and a full-width -1 mean -1. The other
  // index messages read wParam the same way.
  auto index = int64_t(int32_t(uint32_t(wParam)));
  // An index of -1 appends, and an index equal to the count does the same.
  if (index == -1) index = int64_t(st->items.size());
  if (index < 0 || index > int64_t(st->items.size())) return CB_ERR;
  st->items.insert(st->items.begin() + index, Entry{TextParam(lParam), 0});
  // The selection stays on the same entry rather than the same position: inserting at 1 while
  // entry 1 is selected moves cursel to 2.
  if (st->cursel >= index) st->cursel++;
  if (st->list) InvalidateRect(st->list, nullptr, FALSE);
  return LRESULT(index);
}

LRESULT OnCbDeleteString(HWND hwnd, ComboState* st, UINT, WPARAM wParam, LPARAM) {
  auto index = int64_t(int32_t(uint32_t(wParam)));
  if (index < 0 || index >= int64_t(st->items.size())) return CB_ERR;
  st->items.erase(st->items.begin() + index);
  // Deleting the selected entry clears the selection and the edit field; deleting one before it
  // moves cursel down by one. CBN_SELCHANGE is not sent.
  if (st->cursel == index) SetSel(hwnd, st, -1);
  else if (st->cursel > index) st->cursel--;
  InvalidateRect(hwnd, nullptr, FALSE);
  return LRESULT(st->items.size());
}

LRESULT OnCbResetContent(HWND hwnd, ComboState* st, UINT, WPARAM, LPARAM) {
  CloseList(hwnd, st, true);
  st->items.clear();
  st->top = 0;
  // SyncEdit reads no entry when the index is -1, so this works although items is already empty.
  SetSel(hwnd, st, -1);
  return CB_OKAY;
}

LRESULT OnCbGetCount(HWND, ComboState* st, UINT, WPARAM, LPARAM) {
  return LRESULT(st->items.size());
}

LRESULT OnCbGetCurSel(HWND, ComboState* st, UINT, WPARAM, LPARAM) {
  return st->cursel >= 0 ? st->cursel : CB_ERR;
}

// An index out of range, -1 included, clears the selection and returns CB_ERR, so that result is
// normal when a caller deselects on purpose.
LRESULT OnCbSetCurSel(HWND hwnd, ComboState* st, UINT, WPARAM wParam, LPARAM) {
  auto index = int64_t(int32_t(uint32_t(wParam)));
  if (index < 0 || index >= int64_t(st->items.size())) {
    SetSel(hwnd, st, -1);
    return CB_ERR;
  }
  SetSel(hwnd, st, int(index));
  return LRESULT(index);
}

LRESULT OnCbGetEntryText(HWND, ComboState* st, UINT, WPARAM wParam, LPARAM lParam) {
  auto index = int64_t(int32_t(uint32_t(wParam)));
  if (index < 0 || index >= int64_t(st->items.size()) || !lParam) return CB_ERR;
  return LRESULT(Copy(st->items[size_t(index)].text, lParam));
}

LRESULT OnCbGetEntryTextLength(HWND, ComboState* st, UINT, WPARAM wParam, LPARAM) {
  auto index = int64_t(int32_t(uint32_t(wParam)));
  if (index < 0 || index >= int64_t(st->items.size())) return CB_ERR;
  return LRESULT(st->items[size_t(index)].text.size());
}

// CB_FINDSTRING, CB_FINDSTRINGEXACT, CB_SELECTSTRING
LRESULT OnCbFindString(HWND hwnd, ComboState* st, UINT msg, WPARAM wParam, LPARAM lParam) {
  // From the entry after `start` (-1: from the first), wrapping around;
  // case does not matter; FINDSTRING and SELECTSTRING match a prefix.
  std::u16string want = TextParam(lParam);
  int n = int(st->items.size());
  auto start = int64_t(int32_t(uint32_t(wParam)));
  if (start < -1 || start >= n) start = -1;
  // With 3 entries and start 1 the order is 2, 0, 1, so start itself is tried last; with start -1
  // it is 0, 1, 2. An empty list skips the loop and never divides by n = 0.
  for (int k = 1; k <= n; ++k) {
    int i = int((start + k) % n);
    const std::u16string& t = st->items[size_t(i)].text;
    bool hit = msg == CB_FINDSTRINGEXACT ? FoldEq(t, want)
                                         : t.size() >= want.size() && FoldEq(std::u16string_view(t).substr(0, want.size()), want);
    if (!hit) continue;
    // Besides finding the entry, CB_SELECTSTRING selects it, and on a miss the old selection
    // stays.
    if (msg == CB_SELECTSTRING) SetSel(hwnd, st, i);
    return i;
  }
  return CB_ERR;
}

LRESULT OnCbSetItemData(HWND, ComboState* st, UINT, WPARAM wParam, LPARAM lParam) {
  auto index = int64_t(int32_t(uint32_t(wParam)));
  if (index < 0 || index >= int64_t(st->items.size())) return CB_ERR;
  st->items[size_t(index)].data = lParam;
  return TRUE;
}

// An entry whose stored value is -1 cannot be told from CB_ERR by the result alone.
LRESULT OnCbGetItemData(HWND, ComboState* st, UINT, WPARAM wParam, LPARAM) {
  auto index = int64_t(int32_t(uint32_t(wParam)));
  if (index < 0 || index >= int64_t(st->items.size())) return CB_ERR;
  return st->items[size_t(index)].data;
}

LRESULT OnCbLimitText(HWND, ComboState* st, UINT, WPARAM wParam, LPARAM) {
  if (!st->edit) return CB_ERR;
  SendMessageW(st->edit, EM_LIMITTEXT, wParam, 0);
  return TRUE;
}

LRESULT OnCbGetEditSel(HWND, ComboState* st, UINT, WPARAM wParam, LPARAM lParam) {
  if (!st->edit) return CB_ERR;
  return SendMessageW(st->edit, EM_GETSEL, wParam, lParam);
}

LRESULT OnCbSetEditSel(HWND, ComboState* st, UINT, WPARAM, LPARAM lParam) {
  if (!st->edit) return CB_ERR;
  // Start and end are packed as signed 16-bit halves and must be sign-extended: 0xFFFF0000 becomes
  // start 0 and end -1, which EM_SETSEL takes as the whole text.
  SendMessageW(st->edit, EM_SETSEL, WPARAM(int16_t(LOWORD(lParam))), LPARAM(int16_t(HIWORD(lParam))));
  return TRUE;
}

LRESULT OnCbShowDropDown(HWND hwnd, ComboState* st, UINT, WPARAM wParam, LPARAM) {
  if (wParam) DropList(hwnd, st);
  else CloseList(hwnd, st, true);
  return TRUE;
}

LRESULT OnCbGetDroppedState(HWND, ComboState* st, UINT, WPARAM, LPARAM) {
  return st->list ? TRUE : FALSE;
}

LRESULT OnCbGetDroppedControlRect(HWND hwnd, ComboState* st, UINT, WPARAM, LPARAM lParam) {
  auto* r = reinterpret_cast<RECT*>(lParam);
  if (!r) return CB_ERR;
  GetWindowRect(hwnd, r);
  // Reports the box and list height asked for at creation, whether or not the list is down and
  // however few entries it holds.
  r->bottom = r->top + st->fullHeight;
  return TRUE;
}

LRESULT OnCbGetTopIndex(HWND, ComboState* st, UINT, WPARAM, LPARAM) {
  return st->top;
}

LRESULT OnCbSetTopIndex(HWND hwnd, ComboState* st, UINT, WPARAM wParam, LPARAM) {
  auto index = int64_t(int32_t(uint32_t(wParam)));
  if (index < 0 || index >= int64_t(st->items.size())) return CB_ERR;
  st->top = int(index);
  // An index near the end is pulled back to keep the last page full: 8 out of 10 entries with 6
  // rows gives top 4.
  ClampTop(st, LayoutOf(hwnd, st));
  if (st->list) InvalidateRect(st->list, nullptr, FALSE);
  return 0;
}

// The messages the control handles, one handler each; the rest go to
// DefWindowProcW.
constexpr ControlRoute<ComboState> kRoutes[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_CREATE, OnCreate},
    {WM_NCDESTROY, FreeControlState<ComboState>},
    {WM_DESTROY, OnDestroy},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, FontOfControl<ComboState>},
    {WM_ENABLE, OnEnable},
    {WM_ERASEBKGND, EraseNothing<ComboState>},
    {WM_PAINT, OnPaint},
    {WM_SETFOCUS, OnSetFocus},
    {WM_KILLFOCUS, OnKillFocus},
    {WM_COMMAND, OnCommand},
    {WM_LBUTTONDOWN, OnPenDown},
    {WM_KEYDOWN, OnKeyDown},
    {WM_CHAR, OnChar},
    {WM_SETTEXT, OnSetText},
    {WM_GETTEXT, OnGetText},
    {WM_GETTEXTLENGTH, OnGetTextLength},
    {CB_ADDSTRING, OnCbAddString},
    {CB_INSERTSTRING, OnCbInsertString},
    {CB_DELETESTRING, OnCbDeleteString},
    {CB_RESETCONTENT, OnCbResetContent},
    {CB_GETCOUNT, OnCbGetCount},
    {CB_GETCURSEL, OnCbGetCurSel},
    {CB_SETCURSEL, OnCbSetCurSel},
    {CB_GETLBTEXT, OnCbGetEntryText},
    {CB_GETLBTEXTLEN, OnCbGetEntryTextLength},
    {CB_FINDSTRING, OnCbFindString},
    {CB_FINDSTRINGEXACT, OnCbFindString},
    {CB_SELECTSTRING, OnCbFindString},
    {CB_SETITEMDATA, OnCbSetItemData},
    {CB_GETITEMDATA, OnCbGetItemData},
    {CB_LIMITTEXT, OnCbLimitText},
    {CB_GETEDITSEL, OnCbGetEditSel},
    {CB_SETEDITSEL, OnCbSetEditSel},
    {CB_SHOWDROPDOWN, OnCbShowDropDown},
    {CB_GETDROPPEDSTATE, OnCbGetDroppedState},
    {CB_GETDROPPEDCONTROLRECT, OnCbGetDroppedControlRect},
    {CB_GETTOPINDEX, OnCbGetTopIndex},
    {CB_SETTOPINDEX, OnCbSetTopIndex},
};

}  // namespace

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return RouteControlMessage(kRoutes, hwnd, msg, wParam, lParam);
}

}  // namespace

// The popup needs its own class. If kListClass were missing, creating the popup would fail and
// DropList would leave the box closed.
void RegisterComboClass() {
  EnsureWindowClass(WC_COMBOBOXW, ComboProc);
  EnsureWindowClass(kListClass, ListProc);
}

// Gives the screen rectangle of an entry in the dropped list, and fails when the list is closed or
// the index is out of range. It may scroll the list to bring the entry into view.
bool ComboEntryScreenRect(HWND combo, int index, RECT* out) {
  WCHAR cls[16];
  // The class is tested before StateOf, because the slot of another kind of window does not hold a
  // ComboState.
  if (!GetClassNameW(combo, cls, 16) || std::u16string_view(cls) != WC_COMBOBOXW) return false;
  ComboState* st = StateOf(combo);
  if (!st || !st->list || index < 0 || index >= int(st->items.size())) return false;
  ListLayout l = LayoutOf(combo, st);
  EnsureVisible(st, l, index);
  InvalidateRect(st->list, nullptr, FALSE);
  RECT lr;
  GetWindowRect(st->list, &lr);
  int right = lr.right - 1 - (l.bar ? ScrollWidth() : 0);
  // EnsureVisible has just put the entry on screen, so row lies within the visible rows. Entry 4
  // with top 2 and entries 16 high starts 1 + 32 pixels below the list's top.
  int row = index - st->top;
  *out = RECT{lr.left + 1, lr.top + 1 + row * l.itemH, right, lr.top + 1 + (row + 1) * l.itemH};
  return true;
}

// Returns 0 for a window of another class and for a pick-only box.
HWND ComboEditField(HWND combo) {
  WCHAR cls[16];
  if (!GetClassNameW(combo, cls, 16) || std::u16string_view(cls) != WC_COMBOBOXW) return 0;
  ComboState* st = StateOf(combo);
  return st ? st->edit : 0;
}

}  // namespace ce::user
