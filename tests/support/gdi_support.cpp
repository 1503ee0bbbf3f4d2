// Helpers for the drawing tests.
#include "support/gdi_support.h"

#include <algorithm>

namespace gdi_test {

// Puts the logical origin at the surface's corner and the clip around the whole surface, so
// drawing coordinates equal pixel coordinates.
WindowDc::WindowDc(HWND owner, int w, int h, uint32_t fill)
    : WindowDc(owner, w, h, POINT{0, 0}, RECT{0, 0, w, h}, fill) {}

WindowDc::WindowDc(HWND owner, int w, int h, POINT origin, RECT clip, uint32_t fill) {
  surface.Resize(w, h, fill);
  dc = ce::gdi::CreateSurfaceDC(&surface, origin, clip, owner);
}

// Releases the DC while `surface` still exists, since members are destroyed after this body.
WindowDc::~WindowDc() { ce::gdi::ReleaseSurfaceDC(dc); }

uint32_t WindowDc::At(int x, int y) const {
  // Pixels are row-major and unchecked here: x and y must lie inside the surface.
  return surface.pixels[static_cast<size_t>(y) * static_cast<size_t>(surface.width) +
                        static_cast<size_t>(x)];
}

RECT InkBounds(const ce::gdi::Surface& s, uint32_t background) {
  // Starts inside out, so the first differing pixel sets all four edges.
  RECT r{s.width, s.height, 0, 0};
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      if (s.pixels[static_cast<size_t>(y * s.width + x)] != background) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        // Right and bottom are exclusive: a lone pixel at 5,3 gives {5, 3, 6, 4}.
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
    }
  }
  // A differing pixel makes `right` at least 1, so 0 means none was found.
  if (r.right == 0) return RECT{0, 0, 0, 0};
  return r;
}

int InkCount(const ce::gdi::Surface& s, uint32_t background) {
  return static_cast<int>(std::count_if(s.pixels.begin(), s.pixels.end(),
                                        [&](uint32_t p) { return p != background; }));
}

HFONT MakeFont(LONG height, bool bold, bool italic, bool underline) {
  LOGFONTW lf{};
  // Copies the system font's description first, so fields not set below keep its values.
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  lf.lfHeight = height;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfUnderline = underline ? 1 : 0;
  return CreateFontIndirectW(&lf);
}

std::string OutputPath(const std::string& name) { return name; }

}  // namespace gdi_test
