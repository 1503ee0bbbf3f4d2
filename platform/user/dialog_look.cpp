// The phone's look for dialogs, controls, menus and message boxes: metrics
// that follow the screen's scale, the dialog font and its base units, and
// the few drawing helpers the controls share.
#include <algorithm>
#include <map>

#include "ce/ui_host.h"
#include "runtime/device_config.h"
#include "user/screen.h"
#include "user/dialog_internal.h"

namespace ce::user::look {

// Sizes, fonts and drawing helpers for dialogs and controls, followed by the window plumbing they
// run on. The pixel metrics multiply by Scale(), which is 2 on a screen wider than 320 pixels and
// 1 otherwise, so a 480-pixel screen doubles them. The drawing helpers take a caller's DC and
// release the brushes they make. The second half registers window classes on demand, reports
// control events to the parent and runs the nested message loop that keeps a modal window alive
// until its condition holds or WM_QUIT arrives.
int Scale() { return ce::sim::ScreenWidth() > 320 ? 2 : 1; }
int TitleBarHeight() { return 26 * Scale(); }
int SoftKeyBarHeight() { return 26 * Scale(); }

// One point becomes 1.5 pixels, rounded up before scaling: 9 points give (27 + 1) / 2 = 14, or 28
// at scale 2. The clamp keeps zero, negative or huge sizes from reaching the font call.
static int CellHeight(int pointSize, int scale) {
  int points = std::clamp(pointSize, 1, 72);
  return (points * 3 + 1) / 2 * scale;
}

// A positive lfHeight asks for the cell height, not the character height, which is why callers
// pass CellHeight's result unnegated. The caller owns the font and must delete it.
static HFONT MakeFont(int height, bool bold) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  const char16_t face[] = u"DejaVu Sans Condensed";
  // std::end of the array lies past the terminator, so the terminating zero is copied too.
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

HFONT CreateDialogFont(int pointSize, bool bold) { return MakeFont(CellHeight(pointSize, Scale()), bold); }

void BaseUnits(int pointSize, int* x, int* y) {
  // Measured once per point size and scale, on the font the controls draw
  // with, as Win32 measures the dialog font.
  static std::map<std::pair<int, int>, std::pair<int, int>> cache;
  auto key = std::make_pair(pointSize, Scale());
  auto it = cache.find(key);
  if (it == cache.end()) {
    // These defaults stand when the font, the DC or a measurement can't be had.
    int bx = 6 * Scale(), by = 12 * Scale();
    HFONT font = MakeFont(CellHeight(pointSize, Scale()), false);
    HDC dc = CreateCompatibleDC(0);
    if (font && dc) {
      HGDIOBJ old = SelectObject(dc, font);
      SIZE size{};
      TEXTMETRICW tm{};
      if (GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &size))
        bx = std::max<int>(1, (size.cx + 26) / 52);
      if (GetTextMetricsW(dc, &tm)) by = std::max<int>(1, tm.tmHeight);
      // The font must leave the DC before DeleteObject, as GDI objects are not to be deleted while
      // selected.
      SelectObject(dc, old);
    }
    if (dc) DeleteDC(dc);
    if (font) DeleteObject(font);
    it = cache.emplace(key, std::make_pair(bx, by)).first;
  }
  *x = it->second.first;
  *y = it->second.second;
}

void Fill(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void Frame(HDC dc, const RECT& r, COLORREF color, int thickness) {
  HBRUSH b = CreateSolidBrush(color);
  RECT f = r;
  // Each pass draws a one-pixel ring and moves inward, stopping once nothing is left inside. A box
  // 4 pixels wide and high gets two rings even if the thickness is 5.
  for (int i = 0; i < thickness && f.right > f.left && f.bottom > f.top; ++i) {
    FrameRect(dc, &f, b);
    f = RECT{f.left + 1, f.top + 1, f.right - 1, f.bottom - 1};
  }
  DeleteObject(b);
}

// Returns DrawTextW's height and puts the DC's font, mode and color back. The rectangle is a copy,
// so a DT_CALCRECT result never reaches the caller. A zero font draws with whatever the DC already
// holds.
int Text(HDC dc, HFONT font, std::u16string_view text, RECT r, UINT format, COLORREF color) {
  HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, color);
  // An empty view may carry a null pointer, so a real empty string stands in. The length is passed
  // because a view need not end in a zero.
  int h = DrawTextW(dc, text.empty() ? u"" : text.data(), int(text.size()), &r, format);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  if (old) SelectObject(dc, old);
  return h;
}

SIZE TextSize(HFONT font, std::u16string_view text) {
  SIZE size{0, 0};
  HDC dc = CreateCompatibleDC(0);
  if (!dc) return size;
  HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  GetTextExtentPoint32W(dc, text.empty() ? u"" : text.data(), int(text.size()), &size);
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  return size;
}

int FontHeight(HFONT font) {
  HDC dc = CreateCompatibleDC(0);
  if (!dc) return 12 * Scale();
  HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  // tm starts zeroed, so a failed measurement also ends in the fallback height.
  return tm.tmHeight > 0 ? tm.tmHeight : 12 * Scale();
}

void DrawArrow(HDC dc, const RECT& r, Arrow dir, COLORREF color) {
  // A filled triangle drawn as rows (or columns) of shrinking lines.
  int w = r.right - r.left, h = r.bottom - r.top;
  // Line i is 2 * (size - i) - 1 pixels long, so the tip is one pixel. In a 24 by 24 box size is
  // 6, and Down draws rows of 11, 9, 7, 5, 3 and 1 pixels from y = 9 to 14, relative to the box.
  int size = std::max(2, std::min(w, h) / 4);
  int cx = r.left + w / 2, cy = r.top + h / 2;
  HBRUSH b = CreateSolidBrush(color);
  for (int i = 0; i < size; ++i) {
    RECT line{};
    switch (dir) {
      case Arrow::Down: line = RECT{cx - size + i + 1, cy - size / 2 + i, cx + size - i, cy - size / 2 + i + 1}; break;
      case Arrow::Up: line = RECT{cx - size + i + 1, cy + size / 2 - i, cx + size - i, cy + size / 2 - i + 1}; break;
      case Arrow::Right: line = RECT{cx - size / 2 + i, cy - size + i + 1, cx - size / 2 + i + 1, cy + size - i}; break;
      case Arrow::Left: line = RECT{cx + size / 2 - i, cy - size + i + 1, cx + size / 2 - i + 1, cy + size - i}; break;
    }
    FillRect(dc, &line, b);
  }
  DeleteObject(b);
}

int ComboClosedHeight(HFONT font) { return FontHeight(font) + 6 * Scale(); }

// textRight is an x coordinate in the DC, not a width; a longer caption ends in an ellipsis there,
// which leaves the rest of the bar free. DT_NOPREFIX shows ampersands as they are.
void DrawCaption(HDC dc, const RECT& bar, HFONT font, std::u16string_view caption, int textRight) {
  Fill(dc, bar, kTitle);
  Text(dc, font, caption, RECT{bar.left + 6 * Scale(), bar.top, textRight, bar.bottom},
       DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS, kTitleText);
}

ClientPaint::ClientPaint(HWND hwnd) : hwnd_(hwnd) {
  dc = BeginPaint(hwnd, &ps_);
  // rc is filled in only when painting began, so users must check dc first.
  if (dc) GetClientRect(hwnd, &rc);
}

ClientPaint::~ClientPaint() {
  if (dc) EndPaint(hwnd_, &ps_);
}

}  // namespace ce::user::look

namespace ce::user {

// GetClassInfoW serves only as an existence test here, which makes repeated calls harmless; the
// returned wc is not used.
void EnsureControlClasses() {
  WNDCLASSW wc;
  if (!GetClassInfoW(0, WC_BUTTONW, &wc)) RegisterButtonClass();
  if (!GetClassInfoW(0, WC_EDITW, &wc)) RegisterEditClass();
  if (!GetClassInfoW(0, WC_STATICW, &wc)) RegisterStaticClass();
  if (!GetClassInfoW(0, WC_COMBOBOXW, &wc)) RegisterComboClass();
}

void EnsureWindowClass(const WCHAR* name, WNDPROC proc, int extraBytes) {
  WNDCLASSW known;
  // The first registration of a name wins: a later call with another procedure or extra size
  // changes nothing.
  if (GetClassInfoW(0, name, &known)) return;
  WNDCLASSW wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extraBytes;
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

std::u16string WindowText(HWND hwnd) {
  int len = GetWindowTextLengthW(hwnd);
  std::u16string text(size_t(len) + 1, u'\0');
  // The buffer has room for the terminator, and the resize cuts it to the number of characters
  // really copied.
  text.resize(size_t(GetWindowTextW(hwnd, text.data(), len + 1)));
  return text;
}

void NotifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  // The message is sent, not posted, so the parent's handler has finished by the time this
  // returns.
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), LPARAM(control));
}

bool RunModalLoop(const std::function<bool()>& done, const std::function<bool(MSG&)>& filter,
                  const std::function<bool()>& idle) {
  for (;;) {
    if (done()) return true;
    MSG m;
    if (!PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
      if (idle && idle()) continue;
      if (done()) return true;
      int got = ce::config::Config().WaitInModalLoop(&m);
      if (got < 0) continue;
      if (got == 0) {
        PostQuitMessage(int(m.wParam));
        return false;
      }
    } else if (m.message == WM_QUIT) {
      PostQuitMessage(int(m.wParam));
      return false;
    }
    if (filter && filter(m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// The empty message wakes a loop blocked in GetMessageW, which then tests `done` again. It has no
// window, so dispatching it does nothing.
void NotifyLoopChanged() { PostMessageW(0, WM_NULL, 0, 0); }

POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A single ampersand is dropped and a double one becomes one: "Save && E&xit" gives "Save & Exit".
std::u16string StripAmpersands(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') out.push_back(u'&'), ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace ce::user
