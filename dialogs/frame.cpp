// The shared dialog frame and the small control helpers of the dialogs.
#include "dialogs/frame.h"

#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/format.h"
#include "ce/msgbox.h"
#include "ce/shell.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "core/text.h"
#include "display/palette.h"

MeterStateRecord* DialogRecord(HWND dialog, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, GWLP_USERDATA, LONG_PTR(lParam));
  return reinterpret_cast<MeterStateRecord*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
}

HWND CreateDialogMenuBar(const MeterStateRecord& rec, HWND dialog) {
  SHMENUBARINFO info = {};
  info.cbSize = sizeof(SHMENUBARINFO);
  info.hwndParent = dialog;
  info.dwFlags = SHCMBF_HMENU;
  info.nToolBarId = IDR_DIALOGBAR;
  info.hInstRes = rec.Instance;
  info.nBmpId = 0;
  info.cBmpImages = 0;
  if (!SHCreateMenuBar(&info)) return 0;
  return info.hwndMB;
}

void SetUpDialogFrame(MeterStateRecord& rec, HWND dialog, bool polling) {
  if (polling) SetTimer(dialog, kPollTimer, kPollMs, nullptr);
  rec.MenuBar = CreateDialogMenuBar(rec, dialog);
  rec.ActivateInfo = SHACTIVATEINFO{};
  rec.ActivateInfo.cbSize = sizeof(SHACTIVATEINFO);
  SHINITDLGINFO init = {};
  init.dwMask = SHIDIM_FLAGS;
  init.hDlg = dialog;
  init.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;
  SHInitDialog(&init);
}

void CloseDialogFrame(MeterStateRecord& rec, HWND dialog, bool polling) {
  if (polling) KillTimer(dialog, kPollTimer);
  if (rec.MenuBar != 0) DestroyWindow(rec.MenuBar);
  rec.MenuBar = 0;  // no stale handle for the next dialog
  EndDialog(dialog, IDOK);
}

bool HandleFrameMessage(MeterStateRecord& rec, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, DWORD activationFlag) {
  switch (message) {
    case WM_ACTIVATE:
      SHHandleWMActivate(dialog, wParam, lParam, &rec.ActivateInfo, activationFlag);
      return true;
    case WM_SETTINGCHANGE:
      SHHandleWMSettingChange(dialog, wParam, lParam, &rec.ActivateInfo);
      return true;
    default:
      return false;
  }
}

void ShowNumber(HWND dialog, int id, int32_t number) {
  // The longest value, "-2147483648", takes 11 characters and a terminator, so 16 is enough.
  WCHAR text[16] = {};
  _snwprintf(text, 16, u"%d", int(number));
  SetDlgItemTextW(dialog, id, text);
}

void ShowText(HWND dialog, int id, const WCHAR* field, int capacity) {
  // One longer than the most that is copied, and zeroed, so a terminator always follows the text.
  WCHAR text[kTemplateChars + 1] = {};
  size_t n = TextLength(field, size_t(capacity));
  if (n > kTemplateChars) n = kTemplateChars;
  for (size_t i = 0; i < n; ++i) text[i] = field[i];
  SetDlgItemTextW(dialog, id, text);
}

void SelectEntry(HWND dialog, int id, int64_t index) {
  LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
  // Compares with the box's current count, so entries must be added before one is selected. Index
  // 8 in a box of eight becomes -1, which clears the selection.
  WPARAM chosen = (index >= 0 && index < int64_t(count)) ? WPARAM(index) : WPARAM(-1);
  SendDlgItemMessageW(dialog, id, CB_SETCURSEL, chosen, 0);
}

void AddEntries(HWND dialog, int id, const WCHAR* const* entries, int count) {
  for (int i = 0; i < count; ++i) SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, LPARAM(entries[i]));
}

void AddPaletteNames(HWND dialog, int id) {
  for (int i = 0; i < kPaletteSize; ++i) {
    WCHAR name[8] = {};
    PaletteName(i, name);
    SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, LPARAM(name));
  }
}

int SelectedEntry(HWND dialog, int id) {
  LRESULT index = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  return index < 0 ? -1 : int(index);
}

// A box in the indeterminate state also counts as 0.
int CheckState(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }

void SetCheck(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// The limit holds for typing, not for text set by the program, so ShowNumber can still show a
// longer number.
void LimitEdit(HWND dialog, int id, int chars) { SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, WPARAM(chars), 0); }

void SetReadOnly(HWND dialog, int id, bool readOnly) {
  SendDlgItemMessageW(dialog, id, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}
