// The About dialog (template 130): product name, version and date.
#pragma once

#include "ce/types.h"

constexpr int kIdAboutText = 1002;
// The lines of box 1002, joined by CR LF.
extern const WCHAR* const kAboutText;

BOOL AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
