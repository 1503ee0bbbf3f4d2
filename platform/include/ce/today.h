// The Today screen's contract with its items: the host's item record, the
// messages the host sends to an item window, and the requests an item sends
// to the host.
#pragma once

#include <cstddef>

#include "ce/types.h"

#define MAX_PATH 260

enum TODAYLISTITEMTYPE : DWORD { tlitOwnerInfo = 0, tlitAppointments, tlitMail, tlitTasks, tlitCustom, tlitNil };

// The host's record of one item, passed to the item entry by pointer.
struct TODAYLISTITEM {
  WCHAR szName[32];             // the item's key name under the Today items key
  TODAYLISTITEMTYPE tlit;       // tlitCustom for a library item
  DWORD dwOrder;                // place in the host's list
  DWORD cyp;                    // byte 72: the item's height in pixels, set by the item
  BOOL fEnabled;                // byte 76: 0 when the user switched the item off
  BOOL fOptions;                // the item has an options dialog
  DWORD grflags;                // host flags
  WCHAR szDLLPath[MAX_PATH];    // the library's path
  HINSTANCE hinstDLL;           // the loaded library
  HWND hwndCustom;              // the item's window
  BOOL fSizeOnDraw;             // the host asks the height at every refresh
  DWORD cbCachedData;           // size of the host's cache for this item
  HKEY hkeyDLL;                 // the item's key, open while the host runs
};
static_assert(offsetof(TODAYLISTITEM, cyp) == 72);
static_assert(offsetof(TODAYLISTITEM, fEnabled) == 76);

// Messages from the host to an item window.
#define WM_TODAYCUSTOM_CLEARCACHE 1266
#define WM_TODAYCUSTOM_QUERYREFRESHCACHE 1267
#define WM_TODAYCUSTOM_RECEIVEDSELECTION 1268
#define WM_TODAYCUSTOM_LOSTSELECTION 1269
#define WM_TODAYCUSTOM_USERNAVIGATION 1270
#define WM_TODAYCUSTOM_ACTION 1271

// Requests from an item window to its parent, the host.
#define TODAYM_GETCOLOR 1124
#define TODAYM_DRAWWATERMARK 1125
#define TODAYCOLOR_TEXT 0x10000004
#define TODAYCOLOR_HIGHLIGHT 0x10000022
#define TODAYCOLOR_HIGHLIGHTEDTEXT 0x10000023

// lParam of TODAYM_DRAWWATERMARK: fill `rc` of `hdc` with the watermark as it
// lies behind the item window `hwnd`.
struct TODAYDRAWWATERMARKINFO {
  HDC hdc;
  RECT rc;
  HWND hwnd;
};

// The item entry, exported by ordinal 240 without a name.
#define ORDINAL_INITIALIZECUSTOMITEM 240
typedef HWND (*PFNCUSTOMINITIALIZEITEM)(TODAYLISTITEM* item, HWND parent);
