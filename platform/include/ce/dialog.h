// Dialogs: modal and modeless dialogs from templates in memory (the
// documented DLGTEMPLATE / DLGITEMTEMPLATE binary format), the dialog
// procedure and its default handling, the calls on dialog items, and
// keyboard navigation between controls.
//
// Dialog units become pixels through the dialog font: a horizontal unit is a
// quarter of the font's average character width, a vertical one an eighth
// of its height. The font is DejaVu Sans Condensed with a 12-pixel cell for 8
// points on a screen up to 320 pixels wide (base units 6 x 12, so 156 x 177
// units are 234 x 266 pixels, inside the 240 x 268 between a 26-pixel title
// bar and a 26-pixel soft-key bar), and a 24-pixel cell on wider screens
// (base units 12 x 24: 468 x 531 pixels inside 480 x 536 at 480 x 640).
#pragma once

#include "ce/msgbox.h"  // IDOK, IDCANCEL, ...
#include "ce/user.h"

typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

/* Dialog styles */
#define DS_ABSALIGN 0x01
#define DS_SYSMODAL 0x02
#define DS_LOCALEDIT 0x20
#define DS_SETFONT 0x40
#define DS_MODALFRAME 0x80
#define DS_NOIDLEMSG 0x100
#define DS_SETFOREGROUND 0x200
#define DS_CENTER 0x0800
#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_STATICEDGE 0x00020000u

/* The fixed part of a template, in the documented layout (2-byte packed).
   A template continues with the menu, class and title (each 0x0000 for
   none, 0xFFFF then a 16-bit number, or a terminated UTF-16 text), then,
   with DS_SETFONT, the point size (16 bits) and the face name; then `cdit`
   items, each starting on a 4-byte boundary from the template's start. */
#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
/* One item: then its class (0xFFFF and an atom: 0x0080 button, 0x0081 edit,
   0x0082 static, 0x0083 list box, 0x0084 scroll bar, 0x0085 combo box; or a
   class name), its title (text or 0xFFFF and a resource number) and a 16-bit
   count of creation bytes that follow. */
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18);
static_assert(sizeof(DLGITEMTEMPLATE) == 18);
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;

/* Dialog-only messages */
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)

/* Modal dialog: runs its own message loop (which keeps dispatching every
   window's messages, timers included) until EndDialog, and answers the value
   given to EndDialog; -1 when the template is malformed or the dialog cannot
   be made. The owner, when given, is disabled while the dialog runs. A
   WM_QUIT that reaches the loop ends the dialog (answer IDCANCEL) and is
   posted again for the outer loop. */
INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
/* Modeless dialog: made, initialised and shown; answers its window (0 on
   failure). EndDialog on it hides it; DestroyWindow ends it. */
HWND CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
/* Ends a modal dialog with nResult once its procedure returns. */
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
/* The dialog class's own handling of a message (what happens when the
   dialog procedure answers FALSE). */
LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Keyboard navigation for a modeless dialog's loop: TAB / shift-TAB between
   WS_TABSTOP controls, RETURN as IDOK (or the focused push button), ESCAPE
   as IDCANCEL. TRUE when the message was taken. */
BOOL IsDialogMessageW(HWND hDlg, MSG* lpMsg);
/* The next (or previous) visible, enabled WS_TABSTOP control after hCtl,
   wrapping around. */
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
/* Dialog units of the dialog's font to pixels. */
BOOL MapDialogRect(HWND hDlg, RECT* lpRect);

BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
/* Copies at most cchMax - 1 characters and a terminator; answers the count. */
UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
/* The number the text is (optional blanks and sign, then digits only); 0 with
   *lpTranslated FALSE when it is not one or does not fit. */
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
