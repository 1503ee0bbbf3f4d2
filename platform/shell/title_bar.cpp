// The title bar of a dialog: a strip at the top of the screen with the
// dialog's caption and, after SHInitDialog with SHIDIF_DONEBUTTON, an "ok"
// button at its right end that posts WM_COMMAND IDOK to the dialog. The bar
// is owned by its dialog and goes with it.
#include "ce/msgbox.h"
#include "ce/shell.h"
#include "ce/ui_host.h"
#include "user/dialog_internal.h"

namespace ce::user {
namespace {

// Keeps one TitleState per bar, its pointer held in the window's own storage at index 0 from
// WM_NCCREATE to WM_NCDESTROY. CreateTitleBar links the bar to its dialog once the window exists,
// and ShowTitleBarDoneButton later switches the button on. The button is no window of its own but
// a rectangle from DoneRect, which painting, hit testing and DoneButtonScreenRect share. A press
// sets the flag and captures the stylus, and the release decides whether the dialog gets its
// command.
constexpr WCHAR kTitleBarClass[] = u"CeTitleBar";

struct TitleState {
  HWND dialog = 0;
  bool done = false;     // the "ok" button shows
  bool pressed = false;  // the stylus is down on it
  HFONT font = 0;
};

TitleState* StateOf(HWND hwnd) { return reinterpret_cast<TitleState*>(GetWindowLongPtrW(hwnd, 0)); }

// Client coordinates, worked out afresh on each call. At scale 2 a bar 480 wide and 52 high gives
// left 420, top 6, right 474, bottom 46.
RECT DoneRect(HWND bar) {
  RECT rc;
  GetClientRect(bar, &rc);
  int s = look::Scale();
  return RECT{rc.right - 30 * s, rc.top + 3 * s, rc.right - 3 * s, rc.bottom - 3 * s};
}

void Paint(HWND hwnd, TitleState* st) {
  look::ClientPaint paint(hwnd);
  if (!paint.dc) return;
  HDC dc = paint.dc;
  RECT rc = paint.rc;
  int s = look::Scale();
  WCHAR caption[128] = {0};
  // A dialog not linked yet or already destroyed leaves the caption empty; a longer caption is cut
  // to 127 characters.
  if (IsWindow(st->dialog)) GetWindowTextW(st->dialog, caption, 128);
  look::DrawCaption(dc, rc, st->font, caption, (st->done ? DoneRect(hwnd).left : rc.right) - 4 * s);
  if (st->done) {
    RECT b = DoneRect(hwnd);
    look::Fill(dc, b, st->pressed ? look::kTitleText : look::kTitle);
    look::Frame(dc, b, look::kTitleText);
    look::Text(dc, st->font, u"ok", b, DT_SINGLELINE | DT_VCENTER | DT_CENTER, st->pressed ? look::kTitle : look::kTitleText);
  }
}

// The right and bottom edges lie outside. Coordinates are read as signed, since a captured stylus
// can be left of or above the bar.
bool InDone(HWND hwnd, LPARAM lParam) {
  RECT b = DoneRect(hwnd);
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

LRESULT TitleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TitleState* st = StateOf(hwnd);
  // Covers messages that arrive before the state exists and after it is freed.
  if (!st && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE: {
      auto* s = new TitleState;
      s->font = look::CreateDialogFont(9, true);
      SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
      if (st->font) DeleteObject(st->font);
      delete st;
      // Emptied so that a later message finds no state instead of a freed one.
      SetWindowLongPtrW(hwnd, 0, 0);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(hwnd, st);
      return 0;
    case WM_LBUTTONDOWN:
      if (st->done && InDone(hwnd, lParam)) {
        st->pressed = true;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (st->pressed) {
        // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise find a press
        // still to cancel.
        st->pressed = false;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, FALSE);
        // Sliding off before the release cancels the click. The command is posted, so the dialog
        // handles it after this handler has returned.
        if (InDone(hwnd, lParam) && IsWindow(st->dialog))
          PostMessageW(st->dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (st->pressed && HWND(lParam) != hwnd) {
        st->pressed = false;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

HWND CreateTitleBar(HWND dialog) {
  EnsureWindowClass(kTitleBarClass, TitleProc);
  HWND bar = CreateWindowExW(0, kTitleBarClass, u"", WS_POPUP, 0, 0, ce::sim::ScreenWidth(), look::TitleBarHeight(),
                             dialog, 0, 0, nullptr);
  // Messages sent during creation still see dialog as 0.
  if (bar) StateOf(bar)->dialog = dialog;
  return bar;
}

// The bar's own handle stands for the button; 0 means no button shows.
HWND TitleBarDoneButton(HWND titleBar) {
  TitleState* st = IsWindow(titleBar) ? StateOf(titleBar) : nullptr;
  return st && st->done ? titleBar : 0;
}

void ShowTitleBarDoneButton(HWND titleBar) {
  TitleState* st = IsWindow(titleBar) ? StateOf(titleBar) : nullptr;
  if (!st) return;
  st->done = true;
  InvalidateRect(titleBar, nullptr, FALSE);
}

// Leaves *out untouched on false. Adding the window origin to client coordinates works because the
// popup is created without a border or caption.
bool DoneButtonScreenRect(HWND titleBar, RECT* out) {
  if (!TitleBarDoneButton(titleBar)) return false;
  RECT b = DoneRect(titleBar), w;
  GetWindowRect(titleBar, &w);
  *out = RECT{w.left + b.left, w.top + b.top, w.left + b.right, w.top + b.bottom};
  return true;
}

}  // namespace ce::user

int SHTitleBarHeight() { return ce::user::look::TitleBarHeight(); }
