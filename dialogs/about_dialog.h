// The About dialog (template 130): product name, version and date.
#pragma once

#include "ce/types.h"
#include "resources/resource.h"  // control, dialog and menu ids

// The lines of box 1002, joined by CR LF.
extern const WCHAR* const kAboutText;

BOOL AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
