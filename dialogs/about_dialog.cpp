// The About dialog: product name, version and date, then OK or Cancel.
#include "dialogs/about_dialog.h"

#include "ce/dialog.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "dialogs/frame.h"

const WCHAR* const kAboutText =
    u"Norvane\r\n"
    u"Version 0.1.0, December 2026\r\n"
    u"Mobile data traffic and cost meter\r\n"
    u"for the Today screen";

BOOL AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MeterStateRecord* record = DialogRecord(dialog, message, lParam);
  if (record == nullptr) return 0;
  MeterStateRecord& rec = *record;
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextW(dialog, IDC_ABOUT_TEXT, kAboutText);
      SetUpDialogFrame(rec, dialog, false);
      return 0;
    case WM_COMMAND:
      if (IsOkCommand(LOWORD(wParam)) || LOWORD(wParam) == IDM_CANCEL) CloseDialogFrame(rec, dialog, false);
      return 0;
    default:
      HandleFrameMessage(rec, dialog, message, wParam, lParam, kPlainDialog);
      return 0;
  }
}
