// The Today window: the title bar line with the time, the date line, the
// watermark behind the item, and the answers to the item's colour and
// watermark requests. Keys: up and down move the selection onto and off
// the item (when it is selectable), Enter is the action key.
#include <cstdio>

#include "ce/time.h"
#include "ce/user.h"
#include "host/common/host_notice.h"
#include "host/common/soft_key_bar.h"
#include "host/common/today_state.h"

namespace today {
namespace detail {

namespace {

// Draws the Today screen's own part and answers the messages that reach its window.
// OpenTodayScreen registers the class and creates the window, after which TodayWndProc sends each
// message on to painting, key handling or the colour and watermark answers. The window handle, the
// item's handle and the selection live in the one TodayState that State() returns, shared with the
// code that loads the item. On the way out WM_CLOSE runs CloseTodayScreen, which unloads the item
// before it destroys the window, and WM_DESTROY then posts the quit message that ends the message
// loop.
const WCHAR kTodayClass[] = u"NorvaneTodayScreen";
constexpr UINT_PTR kClockTimer = 1;

void FillSolid(HDC dc, const RECT& rc, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

HFONT MakeFont(int height, int weight) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  return CreateFontIndirectW(&lf);
}

// The previous font goes back into the DC before the return, because callers delete `font` soon
// afterwards and GDI objects must not be deleted while selected. DT_NOPREFIX keeps an ampersand in
// the text from turning into an underline.
void DrawLine(HDC dc, const WCHAR* text, RECT rc, UINT flags, COLORREF color, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  DrawTextW(dc, text, -1, &rc, flags | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
}

// A short ASCII text as UTF-16, in a buffer of the caller's: a paint costs
// no heap.
template <size_t N>
void Widen(const char* text, WCHAR (&out)[N]) {
  // Stops one place short of N, so the terminator always fits and a longer text is cut. The cast
  // through unsigned char keeps a byte above 0x7F from being sign-extended.
  size_t i = 0;
  for (; text[i] && i + 1 < N; ++i) out[i] = char16_t(static_cast<unsigned char>(text[i]));
  out[i] = 0;
}

// "Sunday, 3 February 2008".
template <size_t N>
void DateText(const SYSTEMTIME& now, WCHAR (&out)[N]) {
  static const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
  char text[64];
  // The modulo keeps both indexes inside their tables whatever the clock delivers. Months count
  // from 1, so February gives (2 + 11) % 12 = 1, the second name; a month of 0 would give 11,
  // December, instead of index -1.
  std::snprintf(text, sizeof text, "%s, %u %s %u", kDays[now.wDayOfWeek % 7], unsigned(now.wDay),
                kMonths[(now.wMonth + 11) % 12], unsigned(now.wYear));
  Widen(text, out);
}

// Repaints the whole client area each time, back to front: the watermark colour, the title strip
// over it, then the texts, which are drawn transparently and so need their background in place
// first.
void PaintToday(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  int scale = HostScale();
  FillSolid(dc, client, kWatermarkColor);
  RECT title{0, 0, client.right, kTitleHeight * scale};
  FillSolid(dc, title, kTitleBarColor);
  SYSTEMTIME now;
  GetLocalTime(&now);
  char clock[8];
  // The modulo holds each number to two digits, so "23:59" and its terminator take 6 of the 8
  // characters.
  std::snprintf(clock, sizeof clock, "%02u:%02u", unsigned(now.wHour % 24), unsigned(now.wMinute % 60));
  HFONT titleFont = MakeFont(16 * scale, FW_BOLD);
  RECT titleText{6 * scale, 0, client.right - 6 * scale, title.bottom};
  // The name and the time share one rectangle, one aligned left and the other right.
  DrawLine(dc, u"Today", titleText, DT_LEFT, kHighlightTextColor, titleFont);
  WCHAR clockText[8];
  Widen(clock, clockText);
  DrawLine(dc, clockText, titleText, DT_RIGHT, kHighlightTextColor, titleFont);
  DeleteObject(titleFont);
  HFONT dateFont = MakeFont(14 * scale, FW_BOLD);
  RECT date{6 * scale, title.bottom, client.right - 6 * scale, title.bottom + kDateHeight * scale};
  WCHAR dateText[64];
  DateText(now, dateText);
  DrawLine(dc, dateText, date, DT_LEFT, kTextColor, dateFont);
  DeleteObject(dateFont);
  EndPaint(hwnd, &ps);
}

LRESULT Color(WPARAM which) {
  switch (which) {
    case TODAYCOLOR_TEXT: return LRESULT(kTextColor);
    case TODAYCOLOR_HIGHLIGHT: return LRESULT(kHighlightColor);
    case TODAYCOLOR_HIGHLIGHTEDTEXT: return LRESULT(kHighlightTextColor);
    default: return LRESULT(kTextColor);
  }
}

// The watermark is a plain light background, so the part behind the item is
// the same colour as every other part.
LRESULT DrawWatermark(LPARAM lParam) {
  auto* info = reinterpret_cast<const TODAYDRAWWATERMARKINFO*>(lParam);
  // FALSE tells the item that nothing was drawn, which happens without a record or without a DC to
  // draw on.
  if (!info || !info->hdc) return FALSE;
  FillSolid(info->hdc, info->rc, kWatermarkColor);
  return TRUE;
}

void OnKey(WPARAM key) {
  TodayState& s = State();
  if (!s.item) return;
  // With a single item both arrows do the same thing: they ask for the opposite of the current
  // selection. Enter acts only while the item is selected.
  if ((key == VK_DOWN || key == VK_UP) && s.selectable) {
    SendSelection(!s.selected);
    InvalidateRect(s.item, nullptr, FALSE);  // show the new selection state
  } else if (key == VK_RETURN && s.selected) {
    SendAction();
  }
}

LRESULT TodayWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintToday(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == kClockTimer) {
        // Only the title strip is invalidated, so a clock tick does not ask for the date line or
        // the item to be redrawn.
        RECT title{0, 0, GetSystemMetrics(SM_CXSCREEN), kTitleHeight * HostScale()};
        InvalidateRect(hwnd, &title, FALSE);
      }
      return 0;
    case WM_KEYDOWN:
      OnKey(wParam);
      return 0;
    case kNoticeMessage:
      ShowPostedNotices();
      return 0;
    case TODAYM_GETCOLOR:
      return Color(wParam);
    case TODAYM_DRAWWATERMARK:
      return DrawWatermark(lParam);
    case WM_CLOSE:
      // Handled here and not passed on, because DefWindowProcW would destroy the window while the
      // item is still loaded.
      CloseTodayScreen();
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, kClockTimer);
      // The handle is forgotten here too, so that a window destroyed by another route than
      // CloseTodayScreen does not leave a stale handle that makes the next OpenTodayScreen refuse.
      if (State().window == hwnd) State().window = 0;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

TodayState& State() {
  static TodayState state;
  return state;
}

int HostScale() { return GetSystemMetrics(SM_CXSCREEN) > 320 ? 2 : 1; }
// A screen 240 wide has scale 1 and puts the item at 26 + 20 = 46; one 480 wide has scale 2 and
// puts it at 92.
int ItemTop() { return (kTitleHeight + kDateHeight) * HostScale(); }

}  // namespace detail

using detail::State;

bool OpenTodayScreen(const ScreenOptions& options, std::string* error) {
  detail::TodayState& s = State();
  if (s.window) {
    *error = "the Today screen is open already";
    return false;
  }
  s.options = options;
  WNDCLASSW wc{};
  wc.lpfnWndProc = detail::TodayWndProc;
  wc.lpszClassName = detail::kTodayClass;
  // A class left from an earlier opening would make RegisterClassW fail. On the first opening
  // there is nothing to remove and the failed call does no harm.
  UnregisterClassW(detail::kTodayClass, 0);
  if (!RegisterClassW(&wc)) {
    *error = "cannot register the Today window class (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // WS_CLIPCHILDREN keeps the full background fill in PaintToday from painting over child windows.
  s.window = CreateWindowExW(0, detail::kTodayClass, u"Today", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                             GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0, 0, nullptr);
  if (!s.window) {
    *error = "cannot create the Today window (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  SetFocus(s.window);
  CreateSoftKeyBar(s.window);
  if (options.clockTimer) SetTimer(s.window, detail::kClockTimer, 60000, nullptr);
  return true;
}

void CloseTodayScreen() {
  // The item goes first, while the Today window it was laid out in still exists. A second call
  // finds nothing loaded and no window, and does nothing.
  UnloadItem();
  detail::TodayState& s = State();
  if (s.window) DestroyWindow(s.window);
  s.window = 0;
}

HWND TodayWindow() { return State().window; }

}  // namespace today
