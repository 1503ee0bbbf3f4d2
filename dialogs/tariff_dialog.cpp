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

const WCHAR* const kUnits[] = {u"B", u"kB", u"mB"};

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
  SetReadOnly(dialog, kIdNightPriceIn, !usable);
  SetReadOnly(dialog, kIdNightPriceOut, !usable);
  EnableWindow(GetDlgItem(dialog, kIdNightStart), usable ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dialog, kIdNightEnd), usable ? TRUE : FALSE);
}

void OpenTariff(HWND dialog) {
  MeterStateRecord& s = MeterState;
  AddHours(dialog, kIdNightStart, 12, 24);
  AddHours(dialog, kIdNightEnd, 0, 11);
  for (int id : {kIdBlockUnit, kIdHourUnit, kIdMinUnit}) AddEntries(dialog, id, kUnits, 3);
  LimitEdit(dialog, kIdMinSize, kTariffEditChars);
  LimitEdit(dialog, kIdHourRound, kTariffEditChars);
  ShowBytes(dialog, kIdMinSize, kIdMinUnit, s.minsize);
  ShowBytes(dialog, kIdHourRound, kIdHourUnit, s.hourround);
  SelectEntry(dialog, kIdNightStart, int64_t(s.nightstart) - 12);
  SelectEntry(dialog, kIdNightEnd, s.nightend);
  LimitEdit(dialog, kIdBlockSize, kTariffEditChars);
  ShowBytes(dialog, kIdBlockSize, kIdBlockUnit, s.blocksize);
  LimitEdit(dialog, kIdPriceOut, kTariffEditChars);
  ShowNumber(dialog, kIdPriceOut, s.priceout);
  LimitEdit(dialog, kIdPriceIn, kTariffEditChars);
  ShowNumber(dialog, kIdPriceIn, s.pricein);
  SetCheck(dialog, kIdNight, s.night != 0);
  // The night price edits accept 7 characters whether or not the night
  // tariff is on at opening, since the poll reads no more than that.
  LimitEdit(dialog, kIdNightPriceIn, kTariffEditChars);
  LimitEdit(dialog, kIdNightPriceOut, kTariffEditChars);
  if (s.night != 0) {
    ShowNumber(dialog, kIdNightPriceIn, s.nightpricein);
    ShowNumber(dialog, kIdNightPriceOut, s.nightpriceout);
  } else {
    SetNightControlsUsable(dialog, false);
  }
  SetUpDialogFrame(dialog, true);
}

uint32_t ReadUnit(HWND dialog, int unitBox) {
  WCHAR text[8] = {};
  GetDlgItemTextW(dialog, unitBox, text, 8);
  return UnitMultiplier(SelectedEntry(dialog, unitBox), text);
}

void PollTariff(HWND dialog) {
  TariffControls c = {};
  GetDlgItemTextW(dialog, kIdBlockSize, c.blockSize, kTariffEditChars + 1);
  c.blockUnit = ReadUnit(dialog, kIdBlockUnit);
  GetDlgItemTextW(dialog, kIdMinSize, c.minSize, kTariffEditChars + 1);
  c.minUnit = ReadUnit(dialog, kIdMinUnit);
  GetDlgItemTextW(dialog, kIdHourRound, c.hourRound, kTariffEditChars + 1);
  c.hourUnit = ReadUnit(dialog, kIdHourUnit);
  GetDlgItemTextW(dialog, kIdPriceIn, c.priceIn, kTariffEditChars + 1);
  GetDlgItemTextW(dialog, kIdPriceOut, c.priceOut, kTariffEditChars + 1);
  GetDlgItemTextW(dialog, kIdNightStart, c.nightStart, kHourBoxChars + 1);
  GetDlgItemTextW(dialog, kIdNightEnd, c.nightEnd, kHourBoxChars + 1);
  GetDlgItemTextW(dialog, kIdNightPriceIn, c.nightPriceIn, kTariffEditChars + 1);
  GetDlgItemTextW(dialog, kIdNightPriceOut, c.nightPriceOut, kTariffEditChars + 1);
  ApplyTariffControls(c);
}

void OnTariffCommand(HWND dialog, int id) {
  if (IsOkCommand(id)) {
    PrepareTariffSettings(CheckState(dialog, kIdNight));
    SaveTariffSettings();
    CloseDialogFrame(dialog, true);
  } else if (id == kCmdDialogCancel) {
    CloseDialogFrame(dialog, true);
  } else if (id == kIdNight) {
    MeterState.night = CheckState(dialog, kIdNight);
    SetNightControlsUsable(dialog, MeterState.night != 0);
  }
}

}  // namespace

BOOL TariffDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OpenTariff(dialog);
      return 0;
    case WM_TIMER:
      if (wParam == kPollTimer) PollTariff(dialog);
      return 0;
    case WM_COMMAND:
      OnTariffCommand(dialog, LOWORD(wParam));
      return 0;
    default:
      HandleFrameMessage(dialog, message, wParam, lParam, kInputDialog);
      return 0;
  }
}
