// What the dialogs, controls, message boxes, popup menus and shell calls
// share inside the platform: the phone's look (metrics, colours, fonts,
// small drawing helpers), the registration of the control classes, the
// nested modal loop, and the registry of what is open on the screen (for
// the scripted input). Everything here runs on the UI thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/gdi.h"
#include "ce/user.h"

namespace ce::user::look {

// 1 up to 320 pixels of screen width, 2 above (the phone's high-resolution
// factor). Every metric below is multiplied by it.
int Scale();
int TitleBarHeight();    // 26 x Scale
int SoftKeyBarHeight();  // 26 x Scale
int ComboClosedHeight(HFONT font);

constexpr COLORREF kWindow = 0x00FFFFFFu;      // control and dialog background
constexpr COLORREF kText = 0x00000000u;
constexpr COLORREF kGrayText = 0x00808080u;
constexpr COLORREF kBorder = 0x00000000u;
constexpr COLORREF kFace = 0x00E0E0E0u;        // buttons, scroll bars, soft keys
constexpr COLORREF kShadow = 0x00808080u;
constexpr COLORREF kHighlight = 0x00A04000u;   // selected entries: RGB(0, 64, 160)
constexpr COLORREF kHighlightText = 0x00FFFFFFu;
constexpr COLORREF kTitle = 0x00904010u;       // title bar: RGB(16, 64, 144)
constexpr COLORREF kTitleText = 0x00FFFFFFu;

// The dialog font of a template's point size: DejaVu Sans Condensed with a
// cell height of 3 x points / 2 x Scale pixels (12 for 8 points at Scale 1,
// 24 at Scale 2). The caller deletes it.
HFONT CreateDialogFont(int pointSize, bool bold = false);
// Dialog base units for a point size: measured on that font as Win32 does
// (average advance of A-Z a-z, rounded; the cell height): 6 x 12 for 8
// points at Scale 1, 12 x 24 at Scale 2.
void BaseUnits(int pointSize, int* x, int* y);

void Fill(HDC dc, const RECT& r, COLORREF color);
void Frame(HDC dc, const RECT& r, COLORREF color, int thickness = 1);
// DrawTextW in `font` and `color`, transparent background.
int Text(HDC dc, HFONT font, std::u16string_view text, RECT r, UINT format, COLORREF color);
SIZE TextSize(HFONT font, std::u16string_view text);
int FontHeight(HFONT font);
// A small triangle arrow (up / down / left / right) centred in r.
enum class Arrow { Up, Down, Left, Right };
void DrawArrow(HDC dc, const RECT& r, Arrow dir, COLORREF color);
// The caption strip of a title bar or message box: `bar` filled in the title
// colour, the caption on one line from 6 x Scale inside its left edge to
// textRight, cut with an ellipsis.
void DrawCaption(HDC dc, const RECT& bar, HFONT font, std::u16string_view caption, int textRight);

// One WM_PAINT's drawing on a window: BeginPaint when made and EndPaint when
// gone, on every way out of the paint, with the client rectangle. dc is 0
// when there is nothing to paint on (then nothing is drawn, nothing ended).
class ClientPaint {
 public:
  explicit ClientPaint(HWND hwnd);
  ~ClientPaint();
  ClientPaint(const ClientPaint&) = delete;
  ClientPaint& operator=(const ClientPaint&) = delete;

  HDC dc = 0;
  RECT rc{};  // the client rectangle

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
};

}  // namespace ce::user::look

namespace ce::user {

// Registers BUTTON, EDIT, STATIC, COMBOBOX (and the internal classes) when
// the window system does not know them yet; cheap when it does.
void EnsureControlClasses();
void RegisterEditClass();
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterComboClass();

// Registers a global window class whose windows keep `extraBytes` of window
// memory (one state pointer unless told), unless the window system knows
// the name already.
void EnsureWindowClass(const WCHAR* name, WNDPROC proc, int extraBytes = int(sizeof(void*)));

// The window's text, whole.
std::u16string WindowText(HWND hwnd);

// Sends WM_COMMAND (id, code, hwnd) to the control's parent.
void NotifyParent(HWND control, WORD code);

// A nested modal loop: dispatches every window's messages until done() is
// true, with `filter` seeing each message first (true: taken, not
// dispatched) and `idle` called whenever nothing is waiting (true: it did
// something, look again). False when WM_QUIT ended it (posted again).
bool RunModalLoop(const std::function<bool()>& done, const std::function<bool(MSG&)>& filter = nullptr,
                  const std::function<bool()>& idle = nullptr);

// Wakes a modal loop that waits for messages, so that it looks at its end
// condition again (posts WM_NULL to the thread).
void NotifyLoopChanged();

// Open dialogs, innermost last.
std::vector<HWND>& OpenDialogs();
// The title bar window of a dialog (0 for none), and its done button (0 for none).
HWND DialogTitleBar(HWND dialog);
void SetDialogTitleBar(HWND dialog, HWND titleBar);
HWND TitleBarDoneButton(HWND titleBar);
bool DoneButtonScreenRect(HWND titleBar, RECT* out);
void ShowTitleBarDoneButton(HWND titleBar);
// Makes the title bar of a dialog (at the top of the screen, owned by it).
HWND CreateTitleBar(HWND dialog);

// Combo boxes, for the scripted input: the screen rectangle of entry `index`
// in the dropped list (scrolled into view first); false when the list is
// not dropped or the index is out of range.
bool ComboEntryScreenRect(HWND combo, int index, RECT* out);
// The edit field of a drop-down combo box (0 for a drop-down list).
HWND ComboEditField(HWND combo);

// Popup menus, for the scripted input: the screen rectangle of the item with
// this text, opening submenus as needed is left to the caller: `submenuOf`
// receives the text of the popup item that holds it when it sits in a
// closed submenu of an open level.
bool PopupItemScreenRect(std::u16string_view text, RECT* out, std::u16string* viaPopup);
bool PopupOpen();

// Soft-key bars on the screen, top first, and the screen rectangle of a key.
HWND TopSoftKeyBar();
bool SoftKeyScreenRect(HWND bar, int index, RECT* out);
int SoftKeyIndex(HWND bar, std::u16string_view text);
// The command of the right soft key of `parent`'s bar when that key is a
// plain, enabled command (a phone's right key is its Cancel or Back); 0
// otherwise.
UINT RightSoftKeyCommand(HWND parent);

// Gives the keyboard back after a modal loop (dialog, menu, message box):
// when the focus was lost meanwhile (its window went, was hidden or
// disabled), it returns to `before` if that window can still take it, else
// to the top-level window of `owner`.
void RestoreFocusAfterModal(HWND before, HWND owner);

// Message boxes: the open one (0 for none) and its button for an answer.
HWND OpenMessageBoxWindow();

// The screen rectangle of a window (GetWindowRect) and its middle.
POINT Middle(const RECT& r);

// Strips '&' accelerators ("&&" stays one '&').
std::u16string StripAmpersands(std::u16string_view text);

}  // namespace ce::user
