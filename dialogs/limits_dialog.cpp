// The Limits dialog's procedure: opening, the 300 ms poll, "Draw lines",
// OK and Cancel.
#include "dialogs/limits_dialog.h"

#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "core/settings.h"
#include "core/text.h"
#include "dialogs/amounts.h"
#include "dialogs/frame.h"

namespace {

// Shows the limits, bar colours and two switches, then copies them back on a timer. OpenLimits
// fills the controls from MeterState; after that PollLimits gathers them all into a LimitsControls
// and ApplyLimitsControls stores the result. OK saves what MeterState holds, and Cancel closes
// without saving. The three id arrays run in parallel as day, month, total, the order that
// LimitsControls uses too.
const int kLimitEdits[3] = {IDC_DAYLIMIT, IDC_MONTHLIMIT, IDC_TOTALLIMIT};
const int kUnitBoxes[3] = {IDC_DAYUNIT, IDC_MONTHUNIT, IDC_TOTALUNIT};
const int kColorBoxes[3] = {IDC_DAYCOLOR, IDC_MONTHCOLOR, IDC_TOTALCOLOR};

void OpenLimits(MeterStateRecord& s, HWND dialog) {
  WCHAR currency[kCurrencyChars + 1] = {};
  CopyText(currency, kCurrencyChars + 1, s.currency);
  const uint32_t limits[3] = {s.DayLimit, s.MonthLimit, s.TotalLimit};
  const uint32_t large[3] = {s.DayLimitMB, s.MonthLimitMB, s.TotalLimitMB};
  // "gB" is offered only while a large limit is held (set from the command
  // line), so without one the boxes are exactly the phone's two entries.
  bool anyLarge = false;
  for (int i = 0; i < 3; ++i) anyLarge = anyLarge || (limits[i] == kLargeLimitMarker && large[i] != 0);
  for (int id : {IDC_MONTHUNIT, IDC_DAYUNIT, IDC_TOTALUNIT}) {
    SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, LPARAM(u"mB"));
    SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, LPARAM(currency));
    if (anyLarge) SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, LPARAM(u"gB"));
  }
  for (int id : kColorBoxes) AddPaletteNames(dialog, id);
  for (int id : kLimitEdits) LimitEdit(dialog, id, kLimitEditChars);
  for (int i = 0; i < 3; ++i) {
    ShownAmount shown = ShowHeldLimit(limits[i], large[i]);
    SelectEntry(dialog, kUnitBoxes[i], shown.unit);
    ShowNumber(dialog, kLimitEdits[i], shown.number);
  }
  const int8_t colors[3] = {s.DayColor, s.MonthColor, s.TotalColor};
  for (int i = 0; i < 3; ++i) SelectEntry(dialog, kColorBoxes[i], (colors[i] >= 0 && colors[i] <= 7) ? colors[i] : 0);
  SetCheck(dialog, IDC_DRAWLINES, s.DrawLines != 0);
  SetCheck(dialog, IDC_DISCONNECT, s.Disconnect != 0);
  SetUpDialogFrame(s, dialog, true);
}

void PollLimits(MeterStateRecord& rec, HWND dialog) {
  LimitsControls c = {};
  for (int i = 0; i < 3; ++i) {
    GetDlgItemTextW(dialog, kLimitEdits[i], c.limit[i], kLimitEditChars + 1);
    c.unit[i] = SelectedEntry(dialog, kUnitBoxes[i]);
    c.color[i] = SelectedEntry(dialog, kColorBoxes[i]);
  }
  c.drawLines = CheckState(dialog, IDC_DRAWLINES);
  c.disconnect = CheckState(dialog, IDC_DISCONNECT);
  ApplyLimitsControls(rec, c);
}

void OnLimitsCommand(MeterStateRecord& rec, HWND dialog, int id) {
  if (IsOkCommand(id)) {
    SaveLimitSettings(rec);
    CloseDialogFrame(rec, dialog, true);
  } else if (id == IDM_CANCEL) {
    CloseDialogFrame(rec, dialog, true);
  } else if (id == IDC_DRAWLINES) {
    rec.DrawLines = CheckState(dialog, IDC_DRAWLINES);
  }
}

}  // namespace

BOOL LimitsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MeterStateRecord* record = DialogRecord(dialog, message, lParam);
  if (record == nullptr) return 0;
  MeterStateRecord& rec = *record;
  switch (message) {
    case WM_INITDIALOG:
      OpenLimits(rec, dialog);
      return 0;
    case WM_TIMER:
      if (wParam == kPollTimer) PollLimits(rec, dialog);
      return 0;
    case WM_COMMAND:
      OnLimitsCommand(rec, dialog, LOWORD(wParam));
      return 0;
    default:
      HandleFrameMessage(rec, dialog, message, wParam, lParam, kInputDialog);
      return 0;
  }
}
