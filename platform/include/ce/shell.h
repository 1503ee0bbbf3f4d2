// Pocket PC shell calls: tap-and-hold recognition, the soft-key menu bar,
// full-screen dialog set-up with the title bar's done button, and the
// activation and setting-change handling of dialogs. This device has no
// software input panel: the activation calls keep their record up to date
// and do nothing else.
#pragma once

#include "ce/types.h"

struct SHACTIVATEINFO {
  DWORD cbSize;          // 12
  HWND hwndLastFocus;
  UINT fSipUp : 1;
  UINT fSipOnDeactivation : 1;
  UINT fActive : 1;
  UINT fReserved : 29;
};
static_assert(sizeof(SHACTIVATEINFO) == 12);

/* Tap-and-hold. Called on a stylus-down: a press held within 5 pixels of
   ptDown for 500 ms is a tap-and-hold and answers GN_CONTEXTMENU (with
   SHRG_RETURNCMD; without it the answer is 0 and hwndClient's parent gets no
   notification here). A release or a move beyond 5 pixels before then
   answers 0 and leaves that message for the window. The call runs its own
   small message loop (other windows' messages and timers go on) and, after a
   hold, waits for the release and eats it. cbSize must be 20 (else 0). */
#define SHRG_RETURNCMD 0x00000001u
#define SHRG_NOTIFYPARENT 0x00000002u
#define SHRG_LONGDELAY 0x00000008u
#define SHRG_NOANIMATION 0x00000010u
#define GN_CONTEXTMENU 1000
struct SHRGINFO {
  DWORD cbSize;  // 20
  HWND hwndClient;
  POINT ptDown;  // client coordinates of hwndClient
  DWORD dwFlags;
};
static_assert(sizeof(SHRGINFO) == 20);
DWORD SHRecognizeGesture(SHRGINFO* shrg);

/* Soft-key menu bar: with SHCMBF_HMENU, nToolBarId names a menu resource of
   hInstRes; the bar sits at the bottom of the screen with one key per
   top-level item. A plain item's key sends WM_COMMAND (its id) to
   hwndParent; a POPUP item's key opens its popup upward, and the chosen
   command goes to hwndParent. The bar is owned by hwndParent (destroyed with
   it at the latest) and answered in hwndMB. cbSize must be 36. */
#define SHCMBF_EMPTYBAR 0x0001u
#define SHCMBF_HIDDEN 0x0002u
#define SHCMBF_HIDESIPBUTTON 0x0004u
#define SHCMBF_COLORBK 0x0008u
#define SHCMBF_HMENU 0x0010u
struct SHMENUBARINFO {
  DWORD cbSize;  // 36
  HWND hwndParent;
  DWORD dwFlags;
  UINT nToolBarId;
  HINSTANCE hInstRes;
  int nBmpId;
  int cBmpImages;
  HWND hwndMB;
  COLORREF clrBk;
};
static_assert(sizeof(SHMENUBARINFO) == 36);
BOOL SHCreateMenuBar(SHMENUBARINFO* pmbi);
/* The height of the soft-key bar and of the title bar, in pixels. */
int SHMenuBarHeight();
int SHTitleBarHeight();

/* Dialog set-up. SHIDIF_DONEBUTTON puts an "ok" button in the dialog's title
   bar that sends WM_COMMAND IDOK; SHIDIF_SIZEDLGFULLSCREEN sizes the dialog to
   the screen between the title bar and the soft-key bar (SHIDIF_SIZEDLG
   does the same here; SHIDIF_FULLSCREENNOMENUBAR down to the bottom). */
#define SHIDIM_FLAGS 0x0001u
#define SHIDIF_DONEBUTTON 0x0001u
#define SHIDIF_SIZEDLG 0x0002u
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004u
#define SHIDIF_SIPDOWN 0x0008u
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010u
#define SHIDIF_EMPTYMENU 0x0020u
struct SHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
};
static_assert(sizeof(SHINITDLGINFO) == 12);
BOOL SHInitDialog(SHINITDLGINFO* pshidi);

/* Activation: records in *psai whether the window is active (fActive) and,
   on deactivation, the focus window inside it (hwndLastFocus) and the input
   panel state (always down here), and on activation gives the focus back to
   hwndLastFocus when it still lives. FALSE when psai is null or its cbSize is
   not 12. SHA_INPUTDIALOG asks for the input panel to follow the dialog;
   with no input panel it changes nothing. */
#define SHA_INPUTDIALOG 0x00000001u
BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* psai, DWORD dwFlags);
/* Setting changes: checks the record (FALSE as above); there is no input
   panel whose position could change, so nothing moves. */
#define SPI_SETSIPINFO 224
BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* psai);

// Notifications: the bubble call (ce/notify.h).
#include "ce/notify.h"
