// The Settings dialog's procedure: opening, the 300 ms poll, the Target
// selection, OK and Cancel, and the phonebook list.
#include "dialogs/settings_dialog.h"

#include <new>

#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/format.h"
#include "ce/msgbox.h"
#include "ce/ras.h"
#include "ce/user.h"
#include "core/settings.h"
#include "core/text.h"
#include "dialogs/frame.h"

namespace {

const WCHAR* const kActions[] = {u"Not selectable", u"Connect/Disconnect", u"Show menu", u"Change view "};
const WCHAR* const kPriorities[] = {u"Userinteractive", u"Userbackground", u"Useridle"};
constexpr int kRasEntrySize = 48;

void ShowPhonebookError() {
  MessageBoxW(0, u"Could not get the size of the RAS   phonebook", u"RAS phonebook Error", MB_ICONERROR | MB_OK);
}

// Selects every Target entry that begins with `connect`, so the last such
// entry stays selected; `connect` itself is left as it is.
void PreselectWatchedEntry(HWND dialog) {
  WCHAR watched[kConnectChars + 1] = {};
  CopyText(watched, kConnectChars + 1, MeterState.connect);  // terminated even if the field is full
  LRESULT count = SendDlgItemMessageW(dialog, kIdTarget, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    WCHAR entry[64] = {};
    LRESULT length = SendDlgItemMessageW(dialog, kIdTarget, CB_GETLBTEXTLEN, WPARAM(i), 0);
    if (length < 0 || length >= 64) continue;
    SendDlgItemMessageW(dialog, kIdTarget, CB_GETLBTEXT, WPARAM(i), LPARAM(entry));
    if (EntryMatchesWatched(entry, watched)) SendDlgItemMessageW(dialog, kIdTarget, CB_SETCURSEL, WPARAM(i), 0);
  }
}

void OpenSettings(HWND dialog) {
  MeterStateRecord& s = MeterState;
  FillPhonebookList(dialog);
  PreselectWatchedEntry(dialog);
  for (int i = 1; i <= 31; ++i) {
    WCHAR text[4] = {};
    _snwprintf(text, 4, u"%d", i);
    SendDlgItemMessageW(dialog, kIdChecking, CB_ADDSTRING, 0, LPARAM(text));
  }
  AddPaletteNames(dialog, kIdTextColor);
  AddEntries(dialog, kIdAction, kActions, 4);
  AddEntries(dialog, kIdPriority, kPriorities, 3);
  SelectEntry(dialog, kIdPriority, s.prior);
  SelectEntry(dialog, kIdChecking, int64_t(s.toch) - 1);
  SelectEntry(dialog, kIdAction, s.action);
  LimitEdit(dialog, kIdFontSize, 2);
  ShowNumber(dialog, kIdFontSize, s.fstop);
  SelectEntry(dialog, kIdTextColor, (s.color >= 0 && s.color <= 7) ? s.color : 0);
  SetCheck(dialog, kIdItalic, s.ital == 1);
  SetCheck(dialog, kIdUnderline, s.under == 1);
  LimitEdit(dialog, kIdLogPath, kLogPathChars - 1);
  ShowText(dialog, kIdLogPath, s.logpath, kLogPathChars);
  LimitEdit(dialog, kIdCurrency, kCurrencyChars - 1);
  ShowText(dialog, kIdCurrency, s.currency, kCurrencyChars);
  SetCheck(dialog, kIdSignalLevel, s.sigline == 1);
  SetCheck(dialog, kIdNoSignalOnline, s.noslon == 1);
  SetUpDialogFrame(dialog, true);
}

void PollSettings(HWND dialog) {
  SettingsControls c = {};
  GetDlgItemTextW(dialog, kIdFontSize, c.fontSize, kFontSizeTextChars);
  GetDlgItemTextW(dialog, kIdChecking, c.checking, 6);
  c.color = SelectedEntry(dialog, kIdTextColor);
  c.signalLevel = CheckState(dialog, kIdSignalLevel);
  c.noSignalOnline = CheckState(dialog, kIdNoSignalOnline);
  c.action = SelectedEntry(dialog, kIdAction);
  c.italic = CheckState(dialog, kIdItalic);
  c.underline = CheckState(dialog, kIdUnderline);
  c.priority = SelectedEntry(dialog, kIdPriority);
  GetDlgItemTextW(dialog, kIdLogPath, c.logpath, kLogPathChars);
  GetDlgItemTextW(dialog, kIdCurrency, c.currency, kCurrencyChars);
  const int wasChecked = c.noSignalOnline;
  ApplySettingsControls(&c);
  if (c.noSignalOnline != wasChecked) SetCheck(dialog, kIdNoSignalOnline, true);
}

// A Target pick: the chosen entry is watched from now on.
void TakeTarget(HWND dialog) {
  LRESULT index = SendDlgItemMessageW(dialog, kIdTarget, CB_GETCURSEL, 0, 0);
  if (index < 0) return;
  LRESULT length = SendDlgItemMessageW(dialog, kIdTarget, CB_GETLBTEXTLEN, WPARAM(index), 0);
  WCHAR entry[64] = {};
  if (length < 0 || length >= 64) return;
  SendDlgItemMessageW(dialog, kIdTarget, CB_GETLBTEXT, WPARAM(index), LPARAM(entry));
  CopyText(MeterState.connect, kConnectChars, entry);
}

BOOL OnSettingsCommand(HWND dialog, int id, int notification) {
  if (IsOkCommand(id)) {
    PrepareGeneralSettings();
    SaveGeneralSettings();
    CloseDialogFrame(dialog, true);
  } else if (id == kCmdDialogCancel) {
    CloseDialogFrame(dialog, true);
  } else if (id == kIdTarget && notification == CBN_SELCHANGE) {
    TakeTarget(dialog);
    return 1;
  }
  return 0;
}

}  // namespace

int FillPhonebookList(HWND dialog) {
  DWORD bytes = 0, entries = 0;
  if (RasEnumEntries(nullptr, nullptr, nullptr, &bytes, &entries) != ERROR_BUFFER_TOO_SMALL) {
    ShowPhonebookError();
    return 0;
  }
  // Room for at least one record, since its size field is set below.
  const DWORD records = bytes / kRasEntrySize + 1;
  RASENTRYNAME* list = new (std::nothrow) RASENTRYNAME[records]();
  if (list == nullptr) return 0;
  list[0].dwSize = kRasEntrySize;
  DWORD offered = bytes;
  entries = 0;
  if (RasEnumEntries(nullptr, nullptr, list, &offered, &entries) != 0) {
    delete[] list;
    ShowPhonebookError();
    return 0;
  }
  if (entries > records) entries = records;  // never read past what was allocated
  for (DWORD i = 0; i < entries; ++i) {
    list[i].szEntryName[RAS_MaxEntryName] = 0;
    SendDlgItemMessageW(dialog, kIdTarget, CB_ADDSTRING, 0, LPARAM(list[i].szEntryName));
  }
  delete[] list;
  return 1;
}

BOOL SettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OpenSettings(dialog);
      return 0;
    case WM_TIMER:
      if (wParam == kPollTimer) PollSettings(dialog);
      return 0;
    case WM_COMMAND:
      return OnSettingsCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default:
      HandleFrameMessage(dialog, message, wParam, lParam, kInputDialog);
      return 0;
  }
}
