// The Settings dialog (template 109): log path, action key, currency, item
// font, signal line, connection priority, watched phonebook entry and
// checking frequency.
#pragma once

#include <cstdint>

#include "ce/types.h"
#include "resources/resource.h"  // control, dialog and menu ids
#include "core/meter_state.h"

// Room for the font size edit's whole text: the user types 2 characters, but
// opening shows the stored number, which may have up to 11 ("-2147483648").
constexpr int kFontSizeTextChars = 12;

// What the poll reads from the controls. Indexes are -1 for no selection;
// check states are 1 or 0; texts are as the controls hold them, cut to what
// they accept.
struct SettingsControls {
  WCHAR fontSize[kFontSizeTextChars];  // edit 1012: typed 2 characters, shown any stored number
  WCHAR checking[6];                // box 1021: the selected entry's text
  int color;                        // box 1044
  int signalLevel;                  // check box 1027
  int noSignalOnline;               // check box 1042
  int action;                       // box 1050
  int italic;                       // check box 1051
  int underline;                    // check box 1052
  int priority;                     // box 1056
  WCHAR logpath[kLogPathChars];     // edit 1008, 59 characters
  WCHAR currency[kCurrencyChars];   // edit 1009, 5 characters
};

// The poll: copies the controls into the record in the dialog's order, with
// the font size kept within 10..30. While "Signal level" is off, "No signal
// online" is forced on: `controls->noSignalOnline` is then set to 1 and the
// caller checks that box.
void ApplySettingsControls(MeterStateRecord& rec, SettingsControls* controls);
// True when a Target entry is preselected for the watched entry: `entry`
// begins with every character of `watched` (an empty `watched` matches all).
bool EntryMatchesWatched(const WCHAR* entry, const WCHAR* watched);
// OK's preparation: an empty currency becomes "USD".
void PrepareGeneralSettings(MeterStateRecord& rec);

// Lists the phonebook's dial-up entries in box 1010 in the service's order.
// 1 when listed; 0 (after the error box, unless memory ran out) otherwise.
int FillPhonebookList(HWND dialog);
BOOL SettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
