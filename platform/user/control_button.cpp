// BUTTON: push buttons, check boxes (BS_CHECKBOX, BS_AUTOCHECKBOX), radio
// buttons and group boxes. A tap presses the button while the stylus stays
// on it and clicks on release (an auto check box toggles itself first), as
// does SPACE; every click sends BN_CLICKED. BS_MULTILINE breaks the text.
#include <algorithm>

#include "user/control_routes.h"
#include "user/dialog_internal.h"

namespace ce::user {
namespace {

// Holds what a button remembers between messages; its kind is not stored but read from the style
// bits each time, so BM_SETSTYLE can change it on a live button. The route table near the end
// sends each message to its handler. Stylus, SPACE and BM_CLICK all meet in Click, which changes
// the check value by sending BM_SETCHECK to the window and then tells the parent. Handlers change
// the state and invalidate, and Paint later draws from that state alone with the window's text and
// style.
struct ButtonState {
  HFONT font = 0;
  UINT check = BST_UNCHECKED;
  bool pressed = false;  // drawn pushed: stylus down on it
  bool tracking = false; // stylus went down on it and holds the capture
  bool focus = false;
};

ButtonState* StateOf(HWND hwnd) { return ControlStateOf<ButtonState>(hwnd); }
DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongW(hwnd, GWL_STYLE)); }
UINT Kind(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }
// Kinds that carry a check value. The ones without AUTO are included: they draw a mark, but Click
// leaves their value for the owner to set.
bool IsCheckKind(UINT k) {
  return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE || k == BS_RADIOBUTTON ||
         k == BS_AUTORADIOBUTTON;
}

// Unchecks the other auto radio buttons of the group (siblings up to the
// next WS_GROUP).
void UncheckGroup(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (c == hwnd) continue;
    WCHAR cls[16];
    GetClassNameW(c, cls, 16);
    // The class is compared first because the low style bits mean something else in other window
    // classes. A class name cut to 15 characters still cannot match the shorter button class name.
    if (std::u16string_view(cls) != WC_BUTTONW || Kind(c) != BS_AUTORADIOBUTTON) continue;
    // Goes through the sibling's own handler, which repaints only on a change and sends no
    // BN_CLICKED.
    SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// A disabled button neither changes its value nor notifies, even when the click comes from
// BM_CLICK.
void Click(HWND hwnd) {
  ButtonState* st = StateOf(hwnd);
  if (!st || !IsWindowEnabled(hwnd)) return;
  switch (Kind(hwnd)) {
    case BS_AUTOCHECKBOX:
      SendMessageW(hwnd, BM_SETCHECK, st->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // Cycles unchecked (0), checked (1), indeterminate (2) and back to 0.
      SendMessageW(hwnd, BM_SETCHECK, (st->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      UncheckGroup(hwnd);
      SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      break;
    default:
      break;
  }
  // Sent after the value has changed, so a parent that asks with BM_GETCHECK reads the new one.
  // The state is not used past this point, as the parent may destroy the button in its handler.
  NotifyParent(hwnd, BN_CLICKED);
}

// The box is square, so its width serves for both axes. With a side of 22 the stroke runs from (4,
// 11) over (8, 16) to 4 short of the right edge at height 5.
void DrawCheckMark(HDC dc, const RECT& box, int s) {
  HPEN pen = CreatePen(PS_SOLID, 2 * s, look::kText);
  HGDIOBJ old = SelectObject(dc, pen);
  int w = box.right - box.left;
  MoveToEx(dc, box.left + w / 5, box.top + w / 2, nullptr);
  LineTo(dc, box.left + w * 2 / 5, box.top + w * 3 / 4);
  LineTo(dc, box.right - w / 5, box.top + w / 4);
  // The pen has to leave the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Paint(HWND hwnd, ButtonState* st) {
  look::ClientPaint paint(hwnd);
  if (!paint.dc) return;
  HDC dc = paint.dc;
  RECT rc = paint.rc;
  DWORD style = StyleOf(hwnd);
  UINT kind = style & BS_TYPEMASK;
  bool enabled = !(style & WS_DISABLED);
  std::u16string text = WindowText(hwnd);
  int s = look::Scale();
  COLORREF textColor = enabled ? look::kText : look::kGrayText;
  // DT_VCENTER works only with DT_SINGLELINE, so broken text is measured and centred by hand
  // below.
  UINT wrap = (style & BS_MULTILINE) ? UINT(DT_WORDBREAK) : UINT(DT_SINGLELINE | DT_VCENTER);
  HFONT font = st->font;
  if (IsCheckKind(kind)) {
    look::Fill(dc, rc, look::kWindow);
    // The box shrinks with a low control. At scale 1 a height of 15 gives a side of 11 and a top
    // of 2.
    int boxSize = std::min<int>(rc.bottom - rc.top, 11 * s);
    int top = (rc.bottom - rc.top - boxSize) / 2;
    RECT box{rc.left, top, rc.left + boxSize, top + boxSize};
    bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
    look::Fill(dc, box, look::kWindow);
    look::Frame(dc, box, enabled ? look::kBorder : look::kGrayText);
    if (st->check == BST_CHECKED) {
      if (radio) {
        // A side of 22 gives an inset of 5 and so a 12 by 12 mark; the minimum of 2 keeps the mark
        // off the frame in small boxes.
        int inset = std::max(2, boxSize / 4);
        look::Fill(dc, RECT{box.left + inset, box.top + inset, box.right - inset, box.bottom - inset}, textColor);
      } else {
        DrawCheckMark(dc, box, s);
      }
    } else if (st->check == BST_INDETERMINATE) {
      look::Fill(dc, RECT{box.left + 2 * s, box.top + 2 * s, box.right - 2 * s, box.bottom - 2 * s}, look::kFace);
    }
    if (st->pressed) look::Frame(dc, RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, look::kShadow);
    RECT tr{box.right + 4 * s, rc.top, rc.right, rc.bottom};
    if (style & BS_MULTILINE) {
      // Centre the broken text vertically, as the one-line text is.
      RECT calc = tr;
      // DT_CALCRECT draws nothing and changes the rectangle it is given, hence the copy.
      int h = look::Text(dc, font, text, calc, DT_WORDBREAK | DT_CALCRECT, textColor);
      // A height of 40 and text of 24 start at 8. Text taller than the control would get a
      // negative offset, so it starts at the top and loses its end instead.
      tr.top = std::max<LONG>(rc.top, rc.top + (rc.bottom - rc.top - h) / 2);
    }
    look::Text(dc, font, text, tr, wrap | DT_LEFT, textColor);
    if (st->focus) {
      SIZE size = look::TextSize(font, text);
      // The width is that of the text measured unwrapped, so it is cut at the control's right
      // edge.
      int right = std::min<int>(tr.left + size.cx + 2 * s, rc.right);
      look::Frame(dc, RECT{tr.left - 2 * s, rc.top, right, rc.bottom}, look::kShadow);
    }
  } else if (kind == BS_GROUPBOX) {
    look::Fill(dc, rc, look::kWindow);
    int fh = look::FontHeight(font);
    // The frame starts half a text line down, so the caption sits across its top edge: a font
    // height of 12 puts the line at 6.
    look::Frame(dc, RECT{rc.left, rc.top + fh / 2, rc.right, rc.bottom}, look::kShadow);
    SIZE size = look::TextSize(font, text);
    RECT tr{rc.left + 6 * s, rc.top, rc.left + 10 * s + size.cx, rc.top + fh};
    // Wipes the frame line behind the caption, with 2 units of scale to spare on either side of
    // the text.
    look::Fill(dc, tr, look::kWindow);
    look::Text(dc, font, text, RECT{tr.left + 2 * s, tr.top, tr.right, tr.bottom}, DT_SINGLELINE | DT_LEFT, textColor);
  } else {
    bool down = st->pressed;
    look::Fill(dc, rc, down ? look::kText : look::kFace);
    // The default button and the focused one get a border twice as thick.
    look::Frame(dc, rc, look::kBorder, (kind == BS_DEFPUSHBUTTON || st->focus) ? 2 * s : s);
    RECT tr{rc.left + 2 * s, rc.top + s, rc.right - 2 * s, rc.bottom - s};
    if (style & BS_MULTILINE) {
      RECT calc = tr;
      int h = look::Text(dc, font, text, calc, DT_WORDBREAK | DT_CENTER | DT_CALCRECT, textColor);
      tr.top = std::max<LONG>(tr.top, tr.top + (tr.bottom - tr.top - h) / 2);
    }
    look::Text(dc, font, text, tr, wrap | DT_CENTER, down ? look::kHighlightText : textColor);
  }
}

namespace {

// The state argument is ignored because this handler creates the state.
LRESULT OnNcCreate(HWND hwnd, ButtonState*, UINT msg, WPARAM wParam, LPARAM lParam) {
  SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new ButtonState));
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT OnSetFont(HWND hwnd, ButtonState* st, UINT, WPARAM wParam, LPARAM lParam) {
  // Only the handle is kept, so the font must stay alive while the button uses it.
  st->font = HFONT(wParam);
  if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnSetText(HWND hwnd, ButtonState*, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The new text is stored first, since Paint reads it back from the window.
  LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
  InvalidateRect(hwnd, nullptr, TRUE);
  return r;
}

LRESULT OnPaint(HWND hwnd, ButtonState* st, UINT, WPARAM, LPARAM) {
  Paint(hwnd, st);
  return 0;
}

LRESULT OnSetFocus(HWND hwnd, ButtonState* st, UINT, WPARAM, LPARAM) {
  st->focus = true;
  InvalidateRect(hwnd, nullptr, FALSE);
  // Focus changes reach the parent only when the button has BS_NOTIFY; clicks are reported without
  // it.
  if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
  return 0;
}

LRESULT OnKillFocus(HWND hwnd, ButtonState* st, UINT, WPARAM, LPARAM) {
  st->focus = false;
  InvalidateRect(hwnd, nullptr, FALSE);
  if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
  return 0;
}

LRESULT OnPenDown(HWND hwnd, ButtonState* st, UINT, WPARAM, LPARAM) {
  if (Kind(hwnd) == BS_GROUPBOX) return 0;
  // A button without WS_TABSTOP can be tapped without taking the focus from another control.
  if (DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & WS_TABSTOP) SetFocus(hwnd);
  st->tracking = st->pressed = true;
  SetCapture(hwnd);
  InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

// Leaving the button clears pressed but keeps tracking, so sliding back on presses it again. It
// repaints only when the edge is crossed.
LRESULT OnPenMove(HWND hwnd, ButtonState* st, UINT, WPARAM, LPARAM lParam) {
  if (st->tracking) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    bool inside = p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.bottom;
    if (inside != st->pressed) {
      st->pressed = inside;
      InvalidateRect(hwnd, nullptr, FALSE);
    }
  }
  return 0;
}

LRESULT OnPenUp(HWND hwnd, ButtonState* st, UINT, WPARAM, LPARAM lParam) {
  // Tests tracking and not pressed, because BM_SETSTATE can set pressed without any stylus.
  if (!st->tracking) return 0;
  RECT rc;
  GetClientRect(hwnd, &rc);
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  bool inside = p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.bottom;
  // Both flags are cleared before ReleaseCapture, so the WM_CAPTURECHANGED it causes finds nothing
  // to cancel.
  st->tracking = st->pressed = false;
  ReleaseCapture();
  InvalidateRect(hwnd, nullptr, FALSE);
  // Comes last because the click may end with the window destroyed.
  if (inside) Click(hwnd);
  return 0;
}

// Another window taking the capture ends the press without a click.
LRESULT OnCaptureChanged(HWND hwnd, ButtonState* st, UINT, WPARAM, LPARAM lParam) {
  if (st->tracking && HWND(lParam) != hwnd) {
    st->tracking = st->pressed = false;
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  return 0;
}

LRESULT OnKeyDown(HWND hwnd, ButtonState*, UINT, WPARAM wParam, LPARAM) {
  if (wParam == VK_SPACE) Click(hwnd);
  return 0;
}

// Swallows the character that follows a key press, so it does not reach DefWindowProcW.
LRESULT OnChar(HWND, ButtonState*, UINT, WPARAM, LPARAM) {
  return 0;
}

LRESULT OnBmClick(HWND hwnd, ButtonState*, UINT, WPARAM, LPARAM) {
  Click(hwnd);
  return 0;
}

LRESULT OnBmGetCheck(HWND hwnd, ButtonState* st, UINT, WPARAM, LPARAM) {
  return IsCheckKind(Kind(hwnd)) ? LRESULT(st->check) : 0;
}

LRESULT OnBmSetCheck(HWND hwnd, ButtonState* st, UINT, WPARAM wParam, LPARAM) {
  UINT kind = Kind(hwnd);
  if (!IsCheckKind(kind)) return 0;
  // Two bits remain, 0 to 3. The value 2 stays only on the three-state kinds and turns into
  // checked on the others, as 3 does on all of them.
  UINT v = UINT(wParam) & 3;
  if (v == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE) v = BST_CHECKED;
  if (v == 3) v = BST_CHECKED;
  if (v != st->check) {
    st->check = v;
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  return 0;
}

LRESULT OnBmGetState(HWND, ButtonState* st, UINT, WPARAM, LPARAM) {
  // The check value fills the low two bits and the flags lie above it: checked with focus gives 9.
  return LRESULT(st->check | (st->pressed ? BST_PUSHED : 0) | (st->focus ? BST_FOCUS : 0));
}

// Changes the look only: tracking stays as it was, so no click follows from it.
LRESULT OnBmSetState(HWND hwnd, ButtonState* st, UINT, WPARAM wParam, LPARAM) {
  st->pressed = wParam != 0;
  InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

LRESULT OnBmSetStyle(HWND hwnd, ButtonState*, UINT, WPARAM wParam, LPARAM lParam) {
  // Swaps the low 16 bits, which hold the button styles, and keeps the window styles above them:
  // 0x50010000 with wParam 9 becomes 0x50010009.
  SetWindowLongW(hwnd, GWL_STYLE, LONG((StyleOf(hwnd) & ~0xFFFFu) | (DWORD(wParam) & 0xFFFFu)));
  if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

// The messages the control handles, one handler each; the rest go to
// DefWindowProcW.
constexpr ControlRoute<ButtonState> kRoutes[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_NCDESTROY, FreeControlState<ButtonState>},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, FontOfControl<ButtonState>},
    {WM_SETTEXT, OnSetText},
    {WM_ENABLE, RepaintOnEnable<ButtonState>},
    {WM_ERASEBKGND, EraseNothing<ButtonState>},
    {WM_PAINT, OnPaint},
    {WM_SETFOCUS, OnSetFocus},
    {WM_KILLFOCUS, OnKillFocus},
    {WM_LBUTTONDOWN, OnPenDown},
    {WM_MOUSEMOVE, OnPenMove},
    {WM_LBUTTONUP, OnPenUp},
    {WM_CAPTURECHANGED, OnCaptureChanged},
    {WM_KEYDOWN, OnKeyDown},
    {WM_CHAR, OnChar},
    {BM_CLICK, OnBmClick},
    {BM_GETCHECK, OnBmGetCheck},
    {BM_SETCHECK, OnBmSetCheck},
    {BM_GETSTATE, OnBmGetState},
    {BM_SETSTATE, OnBmSetState},
    {BM_SETSTYLE, OnBmSetStyle},
};

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return RouteControlMessage(kRoutes, hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterButtonClass() {
  EnsureWindowClass(WC_BUTTONW, ButtonProc);
}

}  // namespace ce::user
