// EDIT: a bordered text field. Single-line fields scroll horizontally to keep
// the caret in view (ES_AUTOHSCROLL; without it text that would not fit is
// refused, as on Win32); ES_MULTILINE fields break their text into lines.
// Typing, backspace / delete, left / right / home / end, a selection, a
// character limit (EM_LIMITTEXT: nothing past it is taken, from the keyboard
// or EM_REPLACESEL), read-only mode and ES_NUMBER. Every change of the text
// sends EN_CHANGE. Inside a combo box the field hands the list keys to it.
#include <algorithm>

#include "user/control_routes.h"
#include "user/dialog_internal.h"

namespace ce::user {
namespace {

// Holds the text, selection and scroll position of a text field in an EditState and edits it from
// keys and messages. Typing, deleting and EM_REPLACESEL all meet in Replace, which applies the
// limits; Changed then scrolls, repaints and sends EN_CHANGE. WM_SETTEXT stores its text directly
// and skips those limits. The anchor, caret and first members are offsets into the text, so code
// that changes the text must bring them back into range. Inside a combo box, ComboKey offers each
// key to the box before the field handles it.
constexpr size_t kMaxLimit = 0x7FFFFFFE;

struct EditState {
  std::u16string text;
  // Counted in UTF-16 units and applied in Replace alone, so text from creation or WM_SETTEXT may
  // be longer.
  size_t limit = 30000;
  // The anchor may lie on either side of the caret; SelLo and SelHi put them in order. When they
  // are equal nothing is selected.
  size_t anchor = 0;  // selection: from anchor to caret
  size_t caret = 0;
  size_t first = 0;   // first visible character (single line)
  bool readOnly = false;
  bool focus = false;
  bool modified = false;
  bool inCombo = false;  // the edit field of a combo box: list keys go to it
  HFONT font = 0;
};

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongW(hwnd, GWL_STYLE)); }

int Pad() { return 2 * look::Scale(); }

// Returns 0 for an empty or reversed range, which Paint relies on when part of the selection is
// scrolled out of view.
int Width(EditState* st, size_t from, size_t to) {
  if (to <= from) return 0;
  return look::TextSize(st->font, std::u16string_view(st->text).substr(from, to - from)).cx;
}

// The client area less the border, if there is one, and some padding at the left and right.
// Drawing and hit testing both start from its left edge.
RECT TextArea(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int b = (StyleOf(hwnd) & WS_BORDER) ? 1 : 0;
  return RECT{rc.left + b + Pad(), rc.top + b, rc.right - b - Pad(), rc.bottom - b};
}

// Moves `first` so that the caret is visible.
void ScrollToCaret(HWND hwnd, EditState* st) {
  if (StyleOf(hwnd) & ES_MULTILINE) return;
  RECT area = TextArea(hwnd);
  // One pixel is held back so that a caret after the last character still fits.
  int avail = std::max<int>(1, area.right - area.left - 1);
  // With characters 10 wide, 50 pixels available and the caret at 8, first moves from 0 to 3, as
  // characters 3 to 7 fill the 50. If deleting then leaves room, the last loop moves first back
  // again.
  if (st->caret < st->first) st->first = st->caret;
  while (st->first < st->caret && Width(st, st->first, st->caret) > avail) st->first++;
  // Show as much text as fits when the end of the text came into view.
  while (st->first > 0 && Width(st, st->first - 1, st->text.size()) <= avail) st->first--;
}

// The notification is sent after the state, scroll position and repaint are settled, so a parent
// that reads the field in its handler sees the new text.
void Changed(HWND hwnd, EditState* st) {
  st->modified = true;
  ScrollToCaret(hwnd, st);
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyParent(hwnd, EN_CHANGE);
}

void SetCaret(HWND hwnd, EditState* st, size_t pos, bool extend) {
  // Positions past the end are clamped here, so KeyDown can pass caret + 1 without testing for the
  // end.
  st->caret = std::min(pos, st->text.size());
  if (!extend) st->anchor = st->caret;
  ScrollToCaret(hwnd, st);
  InvalidateRect(hwnd, nullptr, FALSE);
}

size_t SelLo(const EditState* st) { return std::min(st->anchor, st->caret); }
size_t SelHi(const EditState* st) { return std::max(st->anchor, st->caret); }

// Replaces the selection with as much of `in` as the limit (and, without
// ES_AUTOHSCROLL, the width) allows. True when the text changed.
bool Replace(HWND hwnd, EditState* st, std::u16string_view in) {
  DWORD style = StyleOf(hwnd);
  std::u16string add(in);
  if (!(style & ES_MULTILINE)) {
    // A single line takes no line breaks: it keeps the text up to the first.
    size_t br = add.find_first_of(u"\r\n");
    if (br != std::u16string::npos) add.resize(br);
  }
  if (style & ES_UPPERCASE) for (auto& c : add) if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  if (style & ES_LOWERCASE) for (auto& c : add) if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  size_t lo = SelLo(st), hi = SelHi(st);
  size_t kept = st->text.size() - (hi - lo);
  // The selected text is about to go and so does not count: limit 10, 9 characters and 2 of them
  // selected leave 7 kept and room for 3. The test avoids an unsigned wrap when the text is
  // already over the limit.
  size_t room = st->limit > kept ? st->limit - kept : 0;
  bool cut = add.size() > room;
  if (cut) add.resize(room);
  std::u16string next = st->text.substr(0, lo) + add + st->text.substr(hi);
  if (!(style & ES_MULTILINE) && !(style & ES_AUTOHSCROLL)) {
    RECT area = TextArea(hwnd);
    // Without ES_AUTOHSCROLL the new text is shortened from its end until the line fits. Existing
    // text is not cut, so the loop also stops once nothing is left to add.
    while (!add.empty() && look::TextSize(st->font, next).cx > area.right - area.left - 1) {
      add.pop_back();
      next = st->text.substr(0, lo) + add + st->text.substr(hi);
      cut = true;
    }
  }
  // Tells the parent that some of the input was dropped, whether by the limit or by the width.
  if (cut) NotifyParent(hwnd, EN_MAXTEXT);
  // Nothing changed, for example when "a" replaces a selected "a" or there was no room for a typed
  // character. No EN_CHANGE is sent and the modified flag keeps its value.
  if (next == st->text) {
    st->anchor = st->caret = lo + add.size();
    return false;
  }
  st->text = std::move(next);
  st->anchor = st->caret = lo + add.size();
  Changed(hwnd, st);
  return true;
}

// With characters 10 wide and x = 14 the distances are 14, 4 and 6, so the boundary after the
// first visible character wins. At x = 15 the tie goes to the right. The search can stop at the
// first growing distance because the width grows with each character.
size_t CharAtX(EditState* st, int x) {
  // The character boundary nearest to x, counted from the first visible one.
  size_t best = st->first;
  int bestDist = std::abs(x);
  for (size_t i = st->first + 1; i <= st->text.size(); ++i) {
    int d = std::abs(Width(st, st->first, i) - x);
    if (d <= bestDist) {
      best = i;
      bestDist = d;
    } else {
      break;
    }
  }
  return best;
}

void Paint(HWND hwnd, EditState* st) {
  look::ClientPaint paint(hwnd);
  if (!paint.dc) return;
  HDC dc = paint.dc;
  RECT rc = paint.rc;
  DWORD style = StyleOf(hwnd);
  bool enabled = !(style & WS_DISABLED);
  COLORREF bg = (enabled && !st->readOnly) ? look::kWindow : look::kFace;
  // In a combo box the field keeps the window colour even when it is read-only, matching the box
  // around it.
  if (st->inCombo) bg = enabled ? look::kWindow : look::kFace;
  look::Fill(dc, rc, bg);
  if (style & WS_BORDER) look::Frame(dc, rc, enabled ? look::kBorder : look::kGrayText);
  RECT area = TextArea(hwnd);
  COLORREF color = enabled ? look::kText : look::kGrayText;
  std::u16string shown = st->text;
  if (style & ES_PASSWORD) shown.assign(shown.size(), u'*');
  if (style & ES_MULTILINE) {
    RECT tr{area.left, area.top + look::Scale(), area.right, area.bottom};
    look::Text(dc, st->font, shown, tr, DT_WORDBREAK | DT_NOPREFIX | DT_LEFT, color);
    return;
  }
  int fh = look::FontHeight(st->font);
  int top = area.top + std::max<int>(0, (area.bottom - area.top - fh) / 2);
  RECT tr{area.left, top, area.right, top + fh};
  // Clip to the text area: a child DC covers the whole control.
  auto draw = [&](size_t from, size_t to, int x, COLORREF c) {
    if (to <= from) return;
    RECT r{x, tr.top, area.right, tr.bottom};
    look::Text(dc, st->font, std::u16string_view(shown).substr(from, to - from), r,
               DT_SINGLELINE | DT_NOPREFIX | DT_LEFT, c);
  };
  // A selection that starts left of the visible text is cut at first, since those characters are
  // not drawn. If all of it is out of view, lo equals hi and no highlight is shown.
  size_t lo = std::max(SelLo(st), st->first), hi = std::max(SelHi(st), st->first);
  bool showSel = st->focus && hi > lo;
  int xLo = area.left + Width(st, st->first, lo);
  int xHi = area.left + Width(st, st->first, hi);
  // The line is drawn in three parts, before, inside and after the selection, each placed by its
  // measured offset from first.
  if (showSel) {
    draw(st->first, lo, area.left, color);
    look::Fill(dc, RECT{xLo, tr.top, std::min<int>(xHi, area.right), tr.bottom}, look::kHighlight);
    draw(lo, hi, xLo, look::kHighlightText);
    draw(hi, shown.size(), xHi, color);
  } else {
    draw(st->first, shown.size(), area.left, color);
  }
  // A read-only field shows its selection but no caret.
  if (st->focus && !st->readOnly && st->caret >= st->first) {
    int x = area.left + Width(st, st->first, st->caret);
    if (x < area.right + 1) look::Fill(dc, RECT{x, tr.top, x + look::Scale(), tr.bottom}, look::kText);
  }
  // The border drawn last so that no text runs over it.
  RECT inner = rc;
  if (style & WS_BORDER) {
    // Text may have run into the right padding, so that strip is filled again before the frame is
    // drawn.
    look::Fill(dc, RECT{rc.right - 1 - Pad(), rc.top + 1, rc.right - 1, rc.bottom - 1}, bg);
    look::Frame(dc, inner, enabled ? look::kBorder : look::kGrayText);
  } else {
    look::Fill(dc, RECT{rc.right - Pad(), rc.top, rc.right, rc.bottom}, bg);
  }
}

// Passes the list keys on to the combo box and returns true when the key is used up. Return and
// Escape go there just while the list is down; otherwise they are left to the field.
bool ComboKey(HWND hwnd, EditState* st, WPARAM vk) {
  if (!st->inCombo) return false;
  HWND combo = GetParent(hwnd);
  bool dropped = SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
  if (vk == VK_UP || vk == VK_DOWN || vk == VK_F4 || vk == VK_PRIOR || vk == VK_NEXT ||
      (dropped && (vk == VK_RETURN || vk == VK_ESCAPE))) {
    SendMessageW(combo, WM_KEYDOWN, vk, 0);
    return true;
  }
  return false;
}

void KeyDown(HWND hwnd, EditState* st, WPARAM vk) {
  if (ComboKey(hwnd, st, vk)) return;
  switch (vk) {
    case VK_LEFT:
      // With a selection, left and right go to its near edge and drop it instead of moving by a
      // character.
      SetCaret(hwnd, st, SelLo(st) < SelHi(st) ? SelLo(st) : (st->caret ? st->caret - 1 : 0), false);
      break;
    case VK_RIGHT:
      SetCaret(hwnd, st, SelLo(st) < SelHi(st) ? SelHi(st) : st->caret + 1, false);
      break;
    case VK_HOME:
      SetCaret(hwnd, st, 0, false);
      break;
    case VK_END:
      SetCaret(hwnd, st, st->text.size(), false);
      break;
    case VK_DELETE:
      if (st->readOnly) break;
      if (SelLo(st) == SelHi(st)) {
        if (st->caret >= st->text.size()) break;
        // Selects the character after the caret so that Replace removes it: in "abc" with the
        // caret at 1 the anchor becomes 2 and "b" goes.
        st->anchor = st->caret + 1;
      }
      Replace(hwnd, st, u"");
      break;
    default:
      break;
  }
}

void Char(HWND hwnd, EditState* st, WCHAR c) {
  if (st->readOnly) return;
  DWORD style = StyleOf(hwnd);
  if (c == VK_BACK) {
    if (SelLo(st) == SelHi(st)) {
      if (st->caret == 0) return;
      // Backspace works the same way in the other direction, selecting the character before the
      // caret.
      st->anchor = st->caret - 1;
    }
    Replace(hwnd, st, u"");
    return;
  }
  // Return makes a line break only if both styles are set; otherwise it falls to the control
  // character test below and is dropped.
  if (c == u'\r' && (style & ES_MULTILINE) && (style & ES_WANTRETURN)) {
    Replace(hwnd, st, u"\r\n");
    return;
  }
  if (c < 0x20) return;  // tab, return, escape and other controls are not text
  // Filters typed characters alone; text from EM_REPLACESEL or WM_SETTEXT is not checked for
  // digits.
  if ((style & ES_NUMBER) && !(c >= u'0' && c <= u'9')) return;
  WCHAR one[2] = {c, 0};
  Replace(hwnd, st, one);
}

namespace {

// The message is not passed to DefWindowProcW, so the initial text is taken from the creation data
// here. Returning TRUE lets the creation continue.
LRESULT OnNcCreate(HWND hwnd, EditState*, UINT, WPARAM, LPARAM lParam) {
  auto* s = new EditState;
  auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
  if (cs) {
    // A window name can be a resource number in place of a pointer, and that must not be read as a
    // string.
    if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->text = cs->lpszName;
    s->readOnly = (DWORD(cs->style) & ES_READONLY) != 0;
    if (cs->hwndParent) {
      WCHAR cls[16];
      // Recognised by the class of the parent at creation and not looked up again.
      s->inCombo = GetClassNameW(cs->hwndParent, cls, 16) && std::u16string_view(cls) == WC_COMBOBOXW;
    }
  }
  SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
  return TRUE;
}

LRESULT OnSetFont(HWND hwnd, EditState* st, UINT, WPARAM wParam, LPARAM lParam) {
  st->font = HFONT(wParam);
  // A new font changes the character widths, so the caret may no longer be in view.
  ScrollToCaret(hwnd, st);
  if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnSetText(HWND hwnd, EditState* st, UINT, WPARAM, LPARAM lParam) {
  auto* text = reinterpret_cast<LPCWSTR>(lParam);
  st->text = text ? text : u"";
  // The old offsets may lie past the new text, so all of them go back to 0. A combo box selects
  // the text afterwards with its own EM_SETSEL.
  st->anchor = st->caret = 0;
  st->first = 0;
  st->modified = false;
  InvalidateRect(hwnd, nullptr, FALSE);
  // Sent for text set by program too, which is why the combo box raises its syncing flag around
  // WM_SETTEXT.
  NotifyParent(hwnd, EN_CHANGE);
  return TRUE;
}

LRESULT OnGetText(HWND, EditState* st, UINT, WPARAM wParam, LPARAM lParam) {
  auto* buffer = reinterpret_cast<LPWSTR>(lParam);
  if (!buffer || wParam == 0) return 0;
  // One unit is kept for the null: a buffer of 3 takes two characters.
  size_t n = std::min(st->text.size(), size_t(wParam) - 1);
  std::copy_n(st->text.data(), n, buffer);
  buffer[n] = 0;
  return LRESULT(n);
}

LRESULT OnGetTextLength(HWND, EditState* st, UINT, WPARAM, LPARAM) {
  return LRESULT(st->text.size());
}

LRESULT OnPaint(HWND hwnd, EditState* st, UINT, WPARAM, LPARAM) {
  Paint(hwnd, st);
  return 0;
}

LRESULT OnSetFocus(HWND hwnd, EditState* st, UINT, WPARAM, LPARAM) {
  st->focus = true;
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyParent(hwnd, EN_SETFOCUS);
  return 0;
}

LRESULT OnKillFocus(HWND hwnd, EditState* st, UINT, WPARAM, LPARAM) {
  st->focus = false;
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyParent(hwnd, EN_KILLFOCUS);
  return 0;
}

LRESULT OnPenDown(HWND hwnd, EditState* st, UINT, WPARAM, LPARAM lParam) {
  SetFocus(hwnd);
  if (StyleOf(hwnd) & ES_MULTILINE) return 0;
  RECT area = TextArea(hwnd);
  // CharAtX measures from the start of the visible text, so the border and padding are taken off
  // first.
  SetCaret(hwnd, st, CharAtX(st, GET_X_LPARAM(lParam) - area.left), false);
  return 0;
}

LRESULT OnKeyDown(HWND hwnd, EditState* st, UINT, WPARAM wParam, LPARAM) {
  KeyDown(hwnd, st, wParam);
  return 0;
}

LRESULT OnChar(HWND hwnd, EditState* st, UINT, WPARAM wParam, LPARAM) {
  Char(hwnd, st, WCHAR(wParam));
  return 0;
}

LRESULT OnEmGetSel(HWND, EditState* st, UINT, WPARAM wParam, LPARAM lParam) {
  DWORD lo = DWORD(SelLo(st)), hi = DWORD(SelHi(st));
  if (wParam) *reinterpret_cast<DWORD*>(wParam) = lo;
  if (lParam) *reinterpret_cast<DWORD*>(lParam) = hi;
  // The pointers receive the full offsets, while the result packs both into 16 bits each, capped
  // at 0xFFFF. A selection from 2 to 5 returns 0x00050002.
  return LRESULT(DWORD(MAKELONG(std::min<DWORD>(lo, 0xFFFF), std::min<DWORD>(hi, 0xFFFF))));
}

LRESULT OnEmSetSel(HWND hwnd, EditState* st, UINT, WPARAM wParam, LPARAM lParam) {
  // Start -1 removes the selection (caret kept); an end of -1, or past
  // the text, means the end.
  auto start = intptr_t(wParam) == -1 ? -1 : int64_t(int32_t(uint32_t(wParam)));
  auto end = int64_t(int32_t(uint32_t(lParam)));
  size_t n = st->text.size();
  if (start == -1) {
    st->anchor = st->caret;
  } else {
    size_t s = size_t(std::clamp<int64_t>(start, 0, int64_t(n)));
    size_t e = end < 0 ? n : size_t(std::min<int64_t>(end, int64_t(n)));
    // In a text of 5, start 2 and end -1 select 2 to 5. A start beyond the end is kept in that
    // order, which leaves the caret at the lower side.
    st->anchor = s;
    st->caret = e;
  }
  ScrollToCaret(hwnd, st);
  InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

// Works on a read-only field as well, since that flag is checked for keys and not in Replace. A
// null pointer deletes the selection.
LRESULT OnEmReplaceSel(HWND hwnd, EditState* st, UINT, WPARAM, LPARAM lParam) {
  auto* text = reinterpret_cast<LPCWSTR>(lParam);
  Replace(hwnd, st, text ? text : u"");
  return 0;
}

LRESULT OnEmLimitText(HWND, EditState* st, UINT, WPARAM wParam, LPARAM) {
  // A limit of 0 means the largest one. Text that is already longer is left alone, and Replace
  // then finds no room to add more.
  st->limit = wParam == 0 ? kMaxLimit : std::min<size_t>(size_t(wParam), kMaxLimit);
  return 0;
}

LRESULT OnEmGetLimitText(HWND, EditState* st, UINT, WPARAM, LPARAM) {
  return LRESULT(st->limit);
}

LRESULT OnEmSetReadOnly(HWND hwnd, EditState* st, UINT, WPARAM wParam, LPARAM) {
  st->readOnly = wParam != 0;
  DWORD style = StyleOf(hwnd);
  // The style bit is kept in step with the flag, so that code reading the window style sees the
  // current mode.
  SetWindowLongW(hwnd, GWL_STYLE, LONG(st->readOnly ? (style | ES_READONLY) : (style & ~DWORD(ES_READONLY))));
  InvalidateRect(hwnd, nullptr, FALSE);
  return TRUE;
}

LRESULT OnEmGetModify(HWND, EditState* st, UINT, WPARAM, LPARAM) {
  return st->modified ? TRUE : FALSE;
}

LRESULT OnEmSetModify(HWND, EditState* st, UINT, WPARAM wParam, LPARAM) {
  st->modified = wParam != 0;
  return 0;
}

LRESULT OnEmScrollCaret(HWND hwnd, EditState* st, UINT, WPARAM, LPARAM) {
  ScrollToCaret(hwnd, st);
  InvalidateRect(hwnd, nullptr, FALSE);
  return TRUE;
}

// The messages the control handles, one handler each; the rest go to
// DefWindowProcW.
constexpr ControlRoute<EditState> kRoutes[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_NCDESTROY, FreeControlState<EditState>},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, FontOfControl<EditState>},
    {WM_SETTEXT, OnSetText},
    {WM_GETTEXT, OnGetText},
    {WM_GETTEXTLENGTH, OnGetTextLength},
    {WM_ENABLE, RepaintOnEnable<EditState>},
    {WM_ERASEBKGND, EraseNothing<EditState>},
    {WM_PAINT, OnPaint},
    {WM_SETFOCUS, OnSetFocus},
    {WM_KILLFOCUS, OnKillFocus},
    {WM_LBUTTONDOWN, OnPenDown},
    {WM_KEYDOWN, OnKeyDown},
    {WM_CHAR, OnChar},
    {EM_GETSEL, OnEmGetSel},
    {EM_SETSEL, OnEmSetSel},
    {EM_REPLACESEL, OnEmReplaceSel},
    {EM_LIMITTEXT, OnEmLimitText},
    {EM_GETLIMITTEXT, OnEmGetLimitText},
    {EM_SETREADONLY, OnEmSetReadOnly},
    {EM_GETMODIFY, OnEmGetModify},
    {EM_SETMODIFY, OnEmSetModify},
    {EM_SCROLLCARET, OnEmScrollCaret},
};

}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return RouteControlMessage(kRoutes, hwnd, msg, wParam, lParam);
}

}  // namespace

// This class must exist before a drop-down combo box is created, because its OnCreate makes a
// child of class WC_EDITW.
void RegisterEditClass() {
  EnsureWindowClass(WC_EDITW, EditProc);
}

}  // namespace ce::user
