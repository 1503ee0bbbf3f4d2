// The palette: eight colours, index 0 standing for the host's text colour.
#include "display/palette.h"

#include "ce/today.h"
#include "ce/user.h"
#include "core/text.h"

namespace {
// Keeps names and colour values in one table, so an index means the same entry for both. Lookups
// go through Clamp, which sends an index outside the table to entry 0; ResolvePaletteColor swaps
// that entry's marker for the parent window's text colour.
struct Entry {
  const WCHAR* name;
  COLORREF color;
};
const Entry kPalette[kPaletteSize] = {
    {u"System", kSystemColor}, {u"Black", 0},       {u"Red", 250},     {u"Green", 64000},
    {u"Blue", 16384000},       {u"Yellow", 64250},  {u"Gray", 9868950}, {u"White", 16448250},
};

int Clamp(int index) { return (index >= 0 && index < kPaletteSize) ? index : 0; }
}  // namespace

COLORREF PaletteColor(int index) { return kPalette[Clamp(index)].color; }

void PaletteName(int index, WCHAR* buffer) { CopyText(buffer, 7, kPalette[Clamp(index)].name); }

COLORREF ResolvePaletteColor(HWND item, int index) {
  COLORREF color = PaletteColor(index);
  if (color == kSystemColor) color = COLORREF(SendMessageW(GetParent(item), TODAYM_GETCOLOR, TODAYCOLOR_TEXT, 0));
  return color;
}
