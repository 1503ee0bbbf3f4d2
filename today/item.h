// The item's contract with the Today screen: the library entry, the item
// entry (exported by ordinal 240), the window class and the item window.
#pragma once

#include "ce/today.h"
#include "ce/types.h"
#include "ce/user.h"

struct MeterStateRecord;

extern const WCHAR kItemClassName[];  // "TodayWindowClassToToNorvane"

// Pixel height of the item: fstop + 10 x Scale, kept between 10 x Scale
// and the screen's height whatever fstop holds.
int32_t ItemHeight(const MeterStateRecord& rec);
// Registers the item window class of `instance`, replacing an earlier one.
ATOM RegisterItemClass(HINSTANCE instance);
// Creates the item window under `parent` when the item is enabled.
HWND InitializeCustomItem(TODAYLISTITEM* item, HWND parent);
LRESULT ItemWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_PAINT of the item window: the tick driver holds the timer, the signal
// level is read when asked, the item is painted from `rec`, then the driver
// acts on what was painted (tick.h, AfterPaint). Returns 0.
LRESULT OnItemPaint(MeterStateRecord& rec, HWND window);

// The one record the item owns, which its window's procedure works on (and
// the item's API shows the hosts, read only).
MeterStateRecord& OwnedRecord();

// The library entry's two halves, called by DllMain.
void AttachLibrary(HINSTANCE instance);
void DetachLibrary(HINSTANCE instance);
