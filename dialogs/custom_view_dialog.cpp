// The Custom view dialog's procedure: the switch, the template box and its
// buttons, the paste menu, help, OK and Cancel.
#include "dialogs/custom_view_dialog.h"

#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/menu.h"
#include "ce/msgbox.h"
#include "ce/resource.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "core/settings.h"
#include "core/text.h"
#include "dialogs/frame.h"

namespace {

// Lets the user edit the four view templates in MeterState through one edit box. CustomViewDlgProc
// sends opening to OpenCustomView, commands to OnCustomViewCommand and other messages to the
// shared frame. MeterState.custom gates loading, saving and the paste menu, and is written as soon
// as the switch is clicked. The edit's text is a working copy: it reaches a template through
// "Save" or OK, and only OK goes on to save the settings.
const WCHAR* const kTemplateEntries[] = {u"Online 1 ", u"Online 2 ", u"Offline 1 ", u"Offline 2 "};

// The array reference ties the buffer size to the count passed below. Ending the text first leaves
// an empty string if the read writes nothing.
void ReadEdit(HWND dialog, WCHAR (&text)[kTemplateChars]) {
  text[0] = 0;
  GetDlgItemTextW(dialog, IDC_TEMPLATE_TEXT, text, kTemplateChars);
}

// "Back", and any notification of the box: the edit shows the chosen template.
void LoadChosenTemplate(MeterStateRecord& rec, HWND dialog) {
  WCHAR* chosen = TemplateForEntry(rec, SelectedEntry(dialog, IDC_TEMPLATE_CHOICE));
  if (rec.custom == 0 || chosen == nullptr) return;
  ShowText(dialog, IDC_TEMPLATE_TEXT, chosen, kTemplateChars);
}

// "Save": the chosen template takes the edit's text.
void SaveChosenTemplate(MeterStateRecord& rec, HWND dialog) {
  WCHAR* chosen = TemplateForEntry(rec, SelectedEntry(dialog, IDC_TEMPLATE_CHOICE));
  if (rec.custom == 0 || chosen == nullptr) return;
  WCHAR text[kTemplateChars];
  ReadEdit(dialog, text);
  CopyText(chosen, kTemplateChars, text);
}

// Changes only the edit's text; the template itself waits for "Save" or OK. The code goes at the
// end of the text, not at the caret.
void Paste(HWND dialog, int command) {
  WCHAR text[kTemplateChars];
  ReadEdit(dialog, text);
  if (AppendPasteCode(text, command)) SetDlgItemTextW(dialog, IDC_TEMPLATE_TEXT, text);
}

void OpenCustomView(MeterStateRecord& rec, HWND dialog) {
  SetCheck(dialog, IDC_CUSTOM, rec.custom != 0);
  AddEntries(dialog, IDC_TEMPLATE_CHOICE, kTemplateEntries, 4);
  LimitEdit(dialog, IDC_TEMPLATE_TEXT, kTemplateEditChars);
  SetReadOnly(dialog, IDC_TEMPLATE_TEXT, rec.custom == 0);
  SetUpDialogFrame(rec, dialog, false);
}

void OnCustomViewCommand(MeterStateRecord& rec, HWND dialog, int id) {
  if (IsOkCommand(id)) {
    WCHAR text[kTemplateChars];
    ReadEdit(dialog, text);
    StoreEditedTemplate(rec, SelectedEntry(dialog, IDC_TEMPLATE_CHOICE), text);
    SaveCustomViewSettings(rec);
    CloseDialogFrame(rec, dialog, false);
  } else if (id == IDM_CANCEL) {
    CloseDialogFrame(rec, dialog, false);
  } else if (id == IDC_CUSTOM) {
    rec.custom = CheckState(dialog, IDC_CUSTOM);
    SetReadOnly(dialog, IDC_TEMPLATE_TEXT, rec.custom == 0);
  } else if (id == IDC_TEMPLATE_CHOICE || id == IDC_BACK) {
    LoadChosenTemplate(rec, dialog);
  } else if (id == IDC_SAVE) {
    SaveChosenTemplate(rec, dialog);
  } else if (id == IDC_PASTE) {
    if (rec.custom != 0) ShowPasteMenu(rec, dialog, 100 * rec.Scale, 100 * rec.Scale);
  } else if (id == IDC_HELP) {
    MessageBoxW(dialog, kHelpText, kHelpCaption, MB_OK);
  } else if (id >= IDM_PASTE_SESSION && id <= IDM_PASTE_OVERROUND) {
    Paste(dialog, id);
  }
}

}  // namespace

void ShowPasteMenu(const MeterStateRecord& rec, HWND owner, int xOffset, int yOffset) {
  HMENU menu = LoadMenuW(rec.Instance, MAKEINTRESOURCEW(IDR_PASTEMENU));
  if (menu == 0) return;
  RECT frame = {};
  GetWindowRect(owner, &frame);
  HMENU popup = GetSubMenu(menu, 0);
  if (popup != 0)
    TrackPopupMenuEx(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, frame.left + xOffset, frame.top + yOffset,
                     owner, nullptr);
  DestroyMenu(menu);
}

BOOL CustomViewDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MeterStateRecord* record = DialogRecord(dialog, message, lParam);
  if (record == nullptr) return 0;
  MeterStateRecord& rec = *record;
  switch (message) {
    case WM_INITDIALOG:
      OpenCustomView(rec, dialog);
      return 0;
    case WM_COMMAND:
      OnCustomViewCommand(rec, dialog, LOWORD(wParam));
      return 1;
    default:
      HandleFrameMessage(rec, dialog, message, wParam, lParam, kInputDialog);
      return 0;
  }
}
