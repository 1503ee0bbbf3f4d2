// Full-screen dialog set-up and the activation calls. SHInitDialog gives the
// dialog's title bar its done button and sizes the dialog between the title
// bar and the soft-key bar. This device has no software input panel, so the
// activation and setting-change calls only keep the activation record.
#include <algorithm>

#include "ce/shell.h"
#include "ce/ui_host.h"
#include "user/dialog_internal.h"

using namespace ce::user;

BOOL SHInitDialog(SHINITDLGINFO* info) {
  if (!info || !IsWindow(info->hDlg)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(info->dwMask & SHIDIM_FLAGS)) return TRUE;
  HWND dlg = info->hDlg;
  DWORD flags = info->dwFlags;
  HWND bar = DialogTitleBar(dlg);
  if (!bar) {
    bar = CreateTitleBar(dlg);
    SetDialogTitleBar(dlg, bar);
    if (bar && IsWindowVisible(dlg)) ShowWindow(bar, SW_SHOW);
  }
  if ((flags & SHIDIF_DONEBUTTON) && bar) ShowTitleBarDoneButton(bar);
  if (flags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIZEDLG | SHIDIF_FULLSCREENNOMENUBAR)) {
    int top = look::TitleBarHeight();
    int bottom = ce::sim::ScreenHeight() - ((flags & SHIDIF_FULLSCREENNOMENUBAR) ? 0 : look::SoftKeyBarHeight());
    SetWindowPos(dlg, 0, 0, top, ce::sim::ScreenWidth(), std::max(0, bottom - top), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM, SHACTIVATEINFO* info, DWORD) {
  if (!info || info->cbSize != sizeof(SHACTIVATEINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (LOWORD(wParam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    // Remember the focus when it lies inside the window.
    for (HWND h = focus; h; h = GetParent(h)) {
      if (h == hwnd) {
        info->hwndLastFocus = focus;
        break;
      }
      if (!(DWORD(GetWindowLongW(h, GWL_STYLE)) & WS_CHILD)) break;
    }
    info->fSipOnDeactivation = info->fSipUp;
    info->fActive = 0;
  } else {
    info->fActive = 1;
    info->fSipUp = 0;  // no input panel on this device
    if (info->hwndLastFocus && IsWindow(info->hwndLastFocus) && GetFocus() != info->hwndLastFocus)
      SetFocus(info->hwndLastFocus);
  }
  return TRUE;
}

BOOL SHHandleWMSettingChange(HWND, WPARAM, LPARAM, SHACTIVATEINFO* info) {
  if (!info || info->cbSize != sizeof(SHACTIVATEINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
