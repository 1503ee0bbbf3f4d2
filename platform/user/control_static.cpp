// STATIC: a text label, left, centred or right aligned, broken into lines at
// word boundaries as Win32 statics are (SS_LEFTNOWORDWRAP keeps one line).
#include "user/dialog_internal.h"

namespace ce::user {
namespace {

// Draws text labels whose only state of their own is a font, held in an object made at
// WM_NCCREATE, found through window word 0 and freed at WM_NCDESTROY. StaticProc looks the state
// up for each message and hands WM_PAINT to Paint. Paint reads style and text from the window
// afresh, so a change of text or enabled state needs nothing more than an invalidated window.
struct StaticState {
  HFONT font = 0;
};

StaticState* StateOf(HWND hwnd) { return reinterpret_cast<StaticState*>(GetWindowLongPtrW(hwnd, 0)); }

void Paint(HWND hwnd, StaticState* st) {
  look::ClientPaint paint(hwnd);
  if (!paint.dc) return;
  HDC dc = paint.dc;
  RECT rc = paint.rc;
  look::Fill(dc, rc, look::kWindow);
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  std::u16string text = WindowText(hwnd);
  UINT format = DT_TOP;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  // DT_VCENTER works only on a single line, so word breaking is dropped for it. A text that holds
  // a line break keeps its multi-line format and starts at the top.
  if ((style & SS_CENTERIMAGE) && text.find(u'\n') == std::u16string::npos) {
    format = (format & ~UINT(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
  }
  COLORREF color = (style & WS_DISABLED) ? look::kGrayText : look::kText;
  look::Text(dc, st ? st->font : 0, text, rc, format, color);
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  StaticState* st = StateOf(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new StaticState));
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      delete st;
      SetWindowLongPtrW(hwnd, 0, 0);
      return 0;
    case WM_SETFONT:
      // The label borrows the font and WM_NCDESTROY does not delete it, so the sender has to keep
      // it alive while it is set.
      if (st) st->font = HFONT(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return st ? LRESULT(st->font) : 0;
    case WM_SETTEXT: {
      // DefWindowProcW runs first, since the repaint reads the text back from the window.
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint fills the whole label
    case WM_PAINT:
      Paint(hwnd, st);
      return 0;
    case WM_LBUTTONDOWN:
      if (DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & SS_NOTIFY) NotifyParent(hwnd, 0 /* STN_CLICKED */);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterStaticClass() {
  EnsureWindowClass(WC_STATICW, StaticProc);
}

}  // namespace ce::user
