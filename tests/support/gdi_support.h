// Helpers for the drawing tests: a window-like surface with its DC, and
// pixel queries on it.
#pragma once

#include <cstdint>
#include <string>

#include "../../platform/gdi/surface.h"
#include "ce/gdi.h"
#include "ce/gdi_debug.h"

namespace gdi_test {

// A surface standing in for a window, with a DC on it. The DC's logical
// origin and clip are in surface coordinates.
struct WindowDc {
  ce::gdi::Surface surface;
  HDC dc = 0;
  explicit WindowDc(HWND owner = 0, int w = 240, int h = 24, uint32_t fill = 0xFFFFFFFFu);
  WindowDc(HWND owner, int w, int h, POINT origin, RECT clip, uint32_t fill = 0xFFFFFFFFu);
  ~WindowDc();
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  uint32_t At(int x, int y) const;
};

// The smallest rectangle holding every pixel that differs from `background`
// (empty when none does).
RECT InkBounds(const ce::gdi::Surface& s, uint32_t background = 0xFFFFFFFFu);
// How many pixels differ from `background`.
int InkCount(const ce::gdi::Surface& s, uint32_t background = 0xFFFFFFFFu);
// A font like the item's: the system font with a height and style.
HFONT MakeFont(LONG height, bool bold = false, bool italic = false, bool underline = false);
// Where the drawing tests write their images (the test's working folder).
std::string OutputPath(const std::string& name);

}  // namespace gdi_test
