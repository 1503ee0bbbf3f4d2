// The host and test side of drawing: how many drawing objects live, the draw
// log of each window, and icons made from pixels. The item never includes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ce/gdi.h"

namespace ce::gdi {

// Every DC (memory and surface), bitmap, brush, pen, font and icon that has
// been made and not yet deleted. Stock objects and the font cache do not
// count.
size_t LiveObjectCount();

// Gives back the font matcher's tables (its configuration and caches, the
// bulk of the font code's memory) and the pages of the open font files
// read so far (they are read again if a glyph not rendered yet needs
// them): for a host that has drawn what it will draw. The faces found so
// far stay open; a font not seen yet loads the matcher again. Called again
// it gives back what was read since (a face opened, a glyph learnt), and
// costs nothing when nothing was: a host may call it after every paint.
void ReleaseFontMemory();

// Measured only, the advances of the characters laid out are kept in
// `file` ("" for none, the default) and read back at the next start, so
// that text is laid out without loading a glyph the fonts have given
// before. Each face's advances are checked against its font file's stamp
// and the font library's version; the file is rewritten (a temporary
// renamed over it) by the ReleaseFontMemory after a paint that learnt a
// character. Set before the first text is drawn.
void KeepFontAdvances(const std::string& file);

// Rasterising (on at start): off, every surface and bitmap sized from then
// on holds no pixels, and drawing into it lays text out, measures, clips,
// records and answers every call as it would on screen, but writes no
// pixel (GetPixel answers CLR_INVALID; snapshots have nothing to show).
// For a host that nobody looks at: the headless Today screen.
void SetRasterising(bool on);

// One drawing call as made on a DC whose owner is `window`. Positions and
// the clip are in the DC's logical coordinates; fields that do not apply to
// the call are left at their zero values.
struct DrawRecord {
  std::string call;         // "FillRect", "DrawTextW", "DrawIconEx", ...
  HWND window = 0;
  HDC dc = 0;
  RECT rect{};              // the call's rectangle (text rectangle, fill, blit destination)
  POINT pos{};              // start point (text origin, line start, icon position, blit source)
  POINT end{};              // LineTo: end point
  std::u16string text;      // text calls: the text as passed
  COLORREF color = 0;       // fills: the brush colour; text: the text colour; lines: the pen colour
  COLORREF bkColor = 0;     // text calls: the background colour
  int bkMode = 0;           // text calls: TRANSPARENT or OPAQUE
  UINT flags = 0;           // DrawTextW format, ExtTextOutW options, DrawIconEx flags, BitBlt rop
  LONG fontHeight = 0;      // text calls: the selected font's lfHeight
  LONG fontWeight = 0;
  BYTE fontItalic = 0;
  BYTE fontUnderline = 0;
  HICON icon = 0;           // DrawIconEx
  UINT iconId = 0;          // the icon's resource id, 0 when it was not loaded from one
  HDC source = 0;           // BitBlt
  RECT clip{};              // the DC's clip at the time of the call
};

// Recording is off until enabled; the simulated device enables it. At most
// 10000 records are kept per window (the oldest go first).
void EnableDrawLog(bool on);
bool DrawLogEnabled();
std::vector<DrawRecord> DrawLog(HWND window);
// The same into *out, reusing its records' memory (no heap once it has held
// as many and as long records).
void CopyDrawLog(HWND window, std::vector<DrawRecord>* out);
// Clears one window's log, or every log when `window` is 0.
void ClearDrawLog(HWND window = 0);

// An icon from 0xAARRGGBB pixels, row-major (alpha 0 = transparent).
HICON CreateIconFromPixels(int width, int height, const uint32_t* argb);
// The icon's size in pixels; false for a handle that is not a live icon.
bool GetIconSize(HICON icon, SIZE* size);

}  // namespace ce::gdi
