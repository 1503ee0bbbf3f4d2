// Pocket PC shell calls: the activation record shared by the dialogs (the
// calls themselves come with the dialog platform).
#pragma once

#include "ce/types.h"

struct SHACTIVATEINFO {
  DWORD cbSize;          // 12
  HWND hwndLastFocus;
  UINT fSipUp : 1;
  UINT fSipOnDeactivation : 1;
  UINT fActive : 1;
  UINT fReserved : 29;
};
static_assert(sizeof(SHACTIVATEINFO) == 12);
