// The eight colour choices of the text, the signal line and the limit bars.
#pragma once

#include "ce/types.h"

constexpr int kPaletteSize = 8;
// Stands for the host's text colour; never reaches a drawing call.
constexpr COLORREF kSystemColor = 1024;

// The colour value of a palette entry, kSystemColor for "System". An index
// outside 0..7 is "System".
COLORREF PaletteColor(int index);
// Copies the entry's name into `buffer` (at least 7 characters). An index
// outside 0..7 names "System".
void PaletteName(int index, WCHAR* buffer);
// The palette colour with "System" replaced by the host's text colour, asked
// of the item window's parent now.
COLORREF ResolvePaletteColor(HWND item, int index);
