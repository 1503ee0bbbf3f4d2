// The Tariff dialog's procedure: opening, the 300 ms poll, "Night tarif",
// OK and Cancel.
#include "dialogs/tariff_dialog.h"

#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/format.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "core/settings.h"
#include "dialogs/amounts.h"
#include "dialogs/frame.h"

namespace {

// Shows the tariff's sizes, prices and night hours, and copies them back on a timer. OpenTariff
// splits each byte amount into a number and a unit; PollTariff reads numbers and unit factors into
// a TariffControls, and ApplyTariffControls takes it from there. The night switch is not part of
// the poll: OnTariffCommand stores it when clicked and passes its state to PrepareTariffSettings
// on OK. Cancel closes without saving.
const WCHAR* const kUnits[] = {u"B", u"kB", u"mB"};

// Adds the hours from `first` to `last`, both included. An entry's index is therefore its hour
// minus `first`, which the selections in OpenTariff rely on.
void AddHours(HWND dialog, int id, int first, int last) {
  for (int hour = first; hour <= last; ++hour) {
    WCHAR text[4] = {};
    _snwprintf(text, 4, u"%d", hour);
    SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, LPARAM(text));
  }
}

// A byte amount in an edit and its unit box, rounded down to the unit.
void ShowBytes(HWND dialog, int edit, int unitBox, int32_t bytes) {
  ShownAmount shown = ShowByteAmount(bytes);
  ShowNumber(dialog, edit, shown.number);
  SelectEntry(dialog, unitBox, shown.unit);
}

// The night controls can be used only while the night tariff is on. The two
// hour boxes cannot be made read-only with their edit fields alone, so they
// are disabled instead.
void SetNightControlsUsable(HWND dialog, bool usable) {
  SetReadOnly(dialog, IDC_NIGHTPRICEIN, !usable);
  SetReadOnly(dialog, IDC_NIGHTPRICEOUT, !usable);
  EnableWindow(GetDlgItem(dialog, IDC_NIGHTSTART), usable ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_NIGHTEND), usable ? TRUE : FALSE);
}

void OpenTariff(MeterStateRecord& s, HWND dialog) {
  AddHours(dialog, IDC_NIGHTSTART, kNightStartFirst, kNightStartLast);
  AddHours(dialog, IDC_NIGHTEND, kNightEndFirst, kNightEndLast);
  for (int id : {IDC_BLOCKUNIT, IDC_HOURUNIT, IDC_MINUNIT}) AddEntries(dialog, id, kUnits, 3);
  LimitEdit(dialog, IDC_MINSIZE, kTariffEditChars);
  LimitEdit(dialog, IDC_HOURROUND, kTariffEditChars);
  ShowBytes(dialog, IDC_MINSIZE, IDC_MINUNIT, s.minsize);
  ShowBytes(dialog, IDC_HOURROUND, IDC_HOURUNIT, s.hourround);
  SelectEntry(dialog, IDC_NIGHTSTART, int64_t(s.nightstart) - kNightStartFirst);
  SelectEntry(dialog, IDC_NIGHTEND, s.nightend);
  LimitEdit(dialog, IDC_BLOCKSIZE, kTariffEditChars);
  ShowBytes(dialog, IDC_BLOCKSIZE, IDC_BLOCKUNIT, s.blocksize);
  LimitEdit(dialog, IDC_PRICEOUT, kTariffEditChars);
  ShowNumber(dialog, IDC_PRICEOUT, s.priceout);
  LimitEdit(dialog, IDC_PRICEIN, kTariffEditChars);
  ShowNumber(dialog, IDC_PRICEIN, s.pricein);
  SetCheck(dialog, IDC_NIGHT, s.night != 0);
  // The night price edits accept 7 characters whether or not the night
  // tariff is on at opening, since the poll reads no more than that.
  LimitEdit(dialog, IDC_NIGHTPRICEIN, kTariffEditChars);
  LimitEdit(dialog, IDC_NIGHTPRICEOUT, kTariffEditChars);
  if (s.night != 0) {
    ShowNumber(dialog, IDC_NIGHTPRICEIN, s.nightpricein);
    ShowNumber(dialog, IDC_NIGHTPRICEOUT, s.nightpriceout);
  } else {
    SetNightControlsUsable(dialog, false);
  }
  SetUpDialogFrame(s, dialog, true);
}

// Passes on both the selected index, -1 when there is none, and the box's text; UnitMultiplier
// makes one factor from the two.
uint32_t ReadUnit(HWND dialog, int unitBox) {
  WCHAR text[8] = {};
  GetDlgItemTextW(dialog, unitBox, text, 8);
  return UnitMultiplier(SelectedEntry(dialog, unitBox), text);
}

void PollTariff(MeterStateRecord& rec, HWND dialog) {
  TariffControls c = {};
  GetDlgItemTextW(dialog, IDC_BLOCKSIZE, c.blockSize, kTariffEditChars + 1);
  c.blockUnit = ReadUnit(dialog, IDC_BLOCKUNIT);
  GetDlgItemTextW(dialog, IDC_MINSIZE, c.minSize, kTariffEditChars + 1);
  c.minUnit = ReadUnit(dialog, IDC_MINUNIT);
  GetDlgItemTextW(dialog, IDC_HOURROUND, c.hourRound, kTariffEditChars + 1);
  c.hourUnit = ReadUnit(dialog, IDC_HOURUNIT);
  GetDlgItemTextW(dialog, IDC_PRICEIN, c.priceIn, kTariffEditChars + 1);
  GetDlgItemTextW(dialog, IDC_PRICEOUT, c.priceOut, kTariffEditChars + 1);
  GetDlgItemTextW(dialog, IDC_NIGHTSTART, c.nightStart, kHourBoxChars + 1);
  GetDlgItemTextW(dialog, IDC_NIGHTEND, c.nightEnd, kHourBoxChars + 1);
  GetDlgItemTextW(dialog, IDC_NIGHTPRICEIN, c.nightPriceIn, kTariffEditChars + 1);
  GetDlgItemTextW(dialog, IDC_NIGHTPRICEOUT, c.nightPriceOut, kTariffEditChars + 1);
  ApplyTariffControls(rec, c);
}

void OnTariffCommand(MeterStateRecord& rec, HWND dialog, int id) {
  if (IsOkCommand(id)) {
    PrepareTariffSettings(rec, CheckState(dialog, IDC_NIGHT));
    SaveTariffSettings(rec);
    CloseDialogFrame(rec, dialog, true);
  } else if (id == IDM_CANCEL) {
    CloseDialogFrame(rec, dialog, true);
  } else if (id == IDC_NIGHT) {
    rec.night = CheckState(dialog, IDC_NIGHT);
    SetNightControlsUsable(dialog, rec.night != 0);
  }
}

}  // namespace

BOOL TariffDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MeterStateRecord* record = DialogRecord(dialog, message, lParam);
  if (record == nullptr) return 0;
  MeterStateRecord& rec = *record;
  switch (message) {
    case WM_INITDIALOG:
      OpenTariff(rec, dialog);
      return 0;
    case WM_TIMER:
      if (wParam == kPollTimer) PollTariff(rec, dialog);
      return 0;
    case WM_COMMAND:
      OnTariffCommand(rec, dialog, LOWORD(wParam));
      return 0;
    default:
      HandleFrameMessage(rec, dialog, message, wParam, lParam, kInputDialog);
      return 0;
  }
}
