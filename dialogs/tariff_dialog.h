// The Tariff dialog (template 104): block prices, block size, session and
// hourly rounding, and the night tariff.
#pragma once

#include <cstdint>

#include "ce/types.h"
#include "core/setting_rows.h"  // kTariffEditChars, the night hours
#include "resources/resource.h"  // control, dialog and menu ids

struct MeterStateRecord;

constexpr int kHourBoxChars = 5;

// What the poll reads: edit texts (cut to 7 characters), hour box texts (cut
// to 5) and the multipliers of the unit boxes (UnitMultiplier).
struct TariffControls {
  WCHAR blockSize[kTariffEditChars + 1];
  uint32_t blockUnit;
  WCHAR minSize[kTariffEditChars + 1];
  uint32_t minUnit;
  WCHAR hourRound[kTariffEditChars + 1];
  uint32_t hourUnit;
  WCHAR priceIn[kTariffEditChars + 1];
  WCHAR priceOut[kTariffEditChars + 1];
  WCHAR nightStart[kHourBoxChars + 1];
  WCHAR nightEnd[kHourBoxChars + 1];
  WCHAR nightPriceIn[kTariffEditChars + 1];
  WCHAR nightPriceOut[kTariffEditChars + 1];
};

// The poll: every tariff field into the record in the dialog's order; byte
// amounts wrap modulo 2^32 and a block size of 0 becomes 1048576. The night
// fields are read whether or not the night tariff is on.
void ApplyTariffControls(MeterStateRecord& rec, const TariffControls& controls);
// OK's preparation: `night` from the check box. The save then fixes a night
// window without a chosen hour (SaveTariffSettings).
void PrepareTariffSettings(MeterStateRecord& rec, int nightChecked);
BOOL TariffDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
