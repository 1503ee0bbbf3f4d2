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
#include "core/setting_rows.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/meter_state.h"
#include "dialogs/frame.h"

namespace {

// Fills the controls from MeterState, polls them back into it, and saves on OK. PollSettings
// gathers a SettingsControls and ApplySettingsControls applies the rules between fields, which may
// send a change back to one check box. The Target box stands apart from the poll:
// FillPhonebookList fills it, PreselectWatchedEntry marks the watched entry, and only a new pick,
// through TakeTarget, changes MeterState.connect. The order of the two name lists is the meaning
// of the stored action and priority indexes.
const WCHAR* const kActions[] = {u"Not selectable", u"Connect/Disconnect", u"Show menu", u"Change view "};
const WCHAR* const kPriorities[] = {u"Userinteractive", u"Userbackground", u"Useridle"};
// Serves both to turn the byte count into a number of records and as the size written into the
// first record.
constexpr int kRasEntrySize = 48;

void ShowPhonebookError() {
  MessageBoxW(0, u"Could not get the size of the RAS   phonebook", u"RAS phonebook Error", MB_ICONERROR | MB_OK);
}

// Selects every Target entry that begins with `connect`, so the last such
// entry stays selected; `connect` itself is left as it is.
void PreselectWatchedEntry(const MeterStateRecord& rec, HWND dialog) {
  WCHAR watched[kConnectChars + 1] = {};
  CopyText(watched, kConnectChars + 1, rec.connect);  // terminated even if the field is full
  LRESULT count = SendDlgItemMessageW(dialog, IDC_TARGET, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    WCHAR entry[64] = {};
    LRESULT length = SendDlgItemMessageW(dialog, IDC_TARGET, CB_GETLBTEXTLEN, WPARAM(i), 0);
    if (length < 0 || length >= 64) continue;
    SendDlgItemMessageW(dialog, IDC_TARGET, CB_GETLBTEXT, WPARAM(i), LPARAM(entry));
    if (EntryMatchesWatched(entry, watched)) SendDlgItemMessageW(dialog, IDC_TARGET, CB_SETCURSEL, WPARAM(i), 0);
  }
}

void OpenSettings(MeterStateRecord& s, HWND dialog) {
  FillPhonebookList(dialog);
  PreselectWatchedEntry(s, dialog);
  for (int i = kCheckingFirst; i <= kCheckingLast; ++i) {
    WCHAR text[4] = {};
    _snwprintf(text, 4, u"%d", i);
    SendDlgItemMessageW(dialog, IDC_TOCH, CB_ADDSTRING, 0, LPARAM(text));
  }
  AddPaletteNames(dialog, IDC_COLOR);
  AddEntries(dialog, IDC_ACTION, kActions, 4);
  AddEntries(dialog, IDC_PRIORITY, kPriorities, 3);
  SelectEntry(dialog, IDC_PRIORITY, s.prior);
  SelectEntry(dialog, IDC_TOCH, int64_t(s.toch) - kCheckingFirst);
  SelectEntry(dialog, IDC_ACTION, s.action);
  LimitEdit(dialog, IDC_FONTSIZE, 2);
  ShowNumber(dialog, IDC_FONTSIZE, s.fstop);
  SelectEntry(dialog, IDC_COLOR, (s.color >= 0 && s.color <= 7) ? s.color : 0);
  SetCheck(dialog, IDC_ITALIC, s.ital == 1);
  SetCheck(dialog, IDC_UNDERLINE, s.under == 1);
  LimitEdit(dialog, IDC_LOGPATH, kLogPathChars - 1);
  ShowText(dialog, IDC_LOGPATH, s.logpath, kLogPathChars);
  LimitEdit(dialog, IDC_CURRENCY, kCurrencyChars - 1);
  ShowText(dialog, IDC_CURRENCY, s.currency, kCurrencyChars);
  SetCheck(dialog, IDC_SIGLINE, s.sigline == 1);
  SetCheck(dialog, IDC_NOSLON, s.noslon == 1);
  SetUpDialogFrame(s, dialog, true);
}

void PollSettings(MeterStateRecord& rec, HWND dialog) {
  SettingsControls c = {};
  GetDlgItemTextW(dialog, IDC_FONTSIZE, c.fontSize, kFontSizeTextChars);
  GetDlgItemTextW(dialog, IDC_TOCH, c.checking, 6);
  c.color = SelectedEntry(dialog, IDC_COLOR);
  c.signalLevel = CheckState(dialog, IDC_SIGLINE);
  c.noSignalOnline = CheckState(dialog, IDC_NOSLON);
  c.action = SelectedEntry(dialog, IDC_ACTION);
  c.italic = CheckState(dialog, IDC_ITALIC);
  c.underline = CheckState(dialog, IDC_UNDERLINE);
  c.priority = SelectedEntry(dialog, IDC_PRIORITY);
  GetDlgItemTextW(dialog, IDC_LOGPATH, c.logpath, kLogPathChars);
  GetDlgItemTextW(dialog, IDC_CURRENCY, c.currency, kCurrencyChars);
  const int wasChecked = c.noSignalOnline;
  ApplySettingsControls(rec, &c);
  if (c.noSignalOnline != wasChecked) SetCheck(dialog, IDC_NOSLON, true);
}

// A Target pick: the chosen entry is watched from now on.
void TakeTarget(MeterStateRecord& rec, HWND dialog) {
  LRESULT index = SendDlgItemMessageW(dialog, IDC_TARGET, CB_GETCURSEL, 0, 0);
  if (index < 0) return;
  LRESULT length = SendDlgItemMessageW(dialog, IDC_TARGET, CB_GETLBTEXTLEN, WPARAM(index), 0);
  WCHAR entry[64] = {};
  if (length < 0 || length >= 64) return;
  SendDlgItemMessageW(dialog, IDC_TARGET, CB_GETLBTEXT, WPARAM(index), LPARAM(entry));
  CopyText(rec.connect, kConnectChars, entry);
}

BOOL OnSettingsCommand(MeterStateRecord& rec, HWND dialog, int id, int notification) {
  if (IsOkCommand(id)) {
    PrepareGeneralSettings(rec);
    SaveGeneralSettings(rec);
    CloseDialogFrame(rec, dialog, true);
  } else if (id == IDM_CANCEL) {
    CloseDialogFrame(rec, dialog, true);
  } else if (id == IDC_TARGET && notification == CBN_SELCHANGE) {
    TakeTarget(rec, dialog);
    return 1;
  }
  return 0;
}

}  // namespace

int FillPhonebookList(HWND dialog) {
  DWORD bytes = 0, entries = 0;
  // The first call passes no buffer, so ERROR_BUFFER_TOO_SMALL is the expected answer and `bytes`
  // then holds the room needed.
  if (RasEnumEntries(nullptr, nullptr, nullptr, &bytes, &entries) != ERROR_BUFFER_TOO_SMALL) {
    ShowPhonebookError();
    return 0;
  }
  // Room for at least one record, since its size field is set below.
  const DWORD records = bytes / kRasEntrySize + 1;
  // With 96 bytes asked for, 96 / 48 + 1 gives 3 records. The records start zeroed, and running
  // out of memory gives null instead of an exception.
  RASENTRYNAME* list = new (std::nothrow) RASENTRYNAME[records]();
  if (list == nullptr) return 0;
  // The service reads the structure size from the first record, so it must be set before the
  // second call.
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
    // Ends the name in its last place, so the box cannot read beyond the record.
    list[i].szEntryName[RAS_MaxEntryName] = 0;
    SendDlgItemMessageW(dialog, IDC_TARGET, CB_ADDSTRING, 0, LPARAM(list[i].szEntryName));
  }
  delete[] list;
  return 1;
}

BOOL SettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MeterStateRecord* record = DialogRecord(dialog, message, lParam);
  if (record == nullptr) return 0;
  MeterStateRecord& rec = *record;
  switch (message) {
    case WM_INITDIALOG:
      OpenSettings(rec, dialog);
      return 0;
    case WM_TIMER:
      if (wParam == kPollTimer) PollSettings(rec, dialog);
      return 0;
    case WM_COMMAND:
      return OnSettingsCommand(rec, dialog, LOWORD(wParam), HIWORD(wParam));
    default:
      HandleFrameMessage(rec, dialog, message, wParam, lParam, kInputDialog);
      return 0;
  }
}
