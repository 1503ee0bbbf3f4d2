// The Limits dialog (template 102): day, month and total limit in money or
// megabytes, the colours of their bars, the bars and hang-up on a limit.
#pragma once

#include <cstdint>

#include "ce/types.h"
#include "resources/resource.h"  // control, dialog and menu ids

struct MeterStateRecord;

constexpr int kLimitEditChars = 6;

// What the poll reads; indexes are -1 for no selection.
struct LimitsControls {
  WCHAR limit[3][kLimitEditChars + 1];  // edits 1002, 1003, 1004
  int unit[3];                          // boxes 1037, 1038, 1039
  int color[3];                         // boxes 1045, 1046, 1047
  int drawLines;                        // check box 1040
  int disconnect;                       // check box 1041
};

// The poll: the three limits (money or megabytes, wrapping modulo 2^32, or
// gigabytes, large ones beyond 4 GiB kept beside the phone's value),
// the three bar colours and the two switches into the record.
void ApplyLimitsControls(MeterStateRecord& rec, const LimitsControls& controls);
BOOL LimitsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
