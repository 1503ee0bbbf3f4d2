// Fills, shapes, lines, block transfers, surface DCs' origin and clip, and
// composing layers: exact pixels for geometry and colour.
#include <gtest/gtest.h>

#include "support/gdi_support.h"

using namespace ce::gdi;
using gdi_test::InkBounds;
using gdi_test::InkCount;
using gdi_test::WindowDc;

namespace {

// Draws through GDI calls on small surfaces and compares the resulting pixels with exact 32-bit
// values. Where extent matters, a test pairs the bounding box of the ink with its pixel count, ink
// being whatever is no longer white. Colours go in as COLORREF and are read back as 0xAARRGGBB
// pixels, so red and blue trade places between the two forms. The cases in a table each get a
// fresh WindowDc, so no ink carries over. The last test needs no DC and hands whole surfaces to
// Compose.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

TEST(GdiRaster, FillRectFillsExactlyItsPixels) {
  // Right and bottom are exclusive: {2, 3, 7, 5} covers x 2 to 6 and y 3 to 4, ten pixels. A
  // surface without ink is expected to report bounds of all zeros.
  struct Case { RECT rect; RECT ink; } cases[] = {
      {{2, 3, 7, 5}, {2, 3, 7, 5}},
      {{-5, -5, 3, 2}, {0, 0, 3, 2}},        // cut at the surface
      {{30, 20, 50, 40}, {30, 20, 40, 24}},  // cut at the surface
      {{7, 5, 2, 3}, {0, 0, 0, 0}},          // inverted: nothing
      {{4, 4, 4, 9}, {0, 0, 0, 0}},          // empty
  };
  for (auto& c : cases) {
    WindowDc w(0, 40, 24);
    HBRUSH brush = CreateSolidBrush(RGB(250, 0, 0));
    EXPECT_NE(FillRect(w.dc, &c.rect, brush), 0);
    RECT ink = InkBounds(w.surface);
    EXPECT_EQ(ink.left, c.ink.left);
    EXPECT_EQ(ink.top, c.ink.top);
    EXPECT_EQ(ink.right, c.ink.right);
    EXPECT_EQ(ink.bottom, c.ink.bottom);
    LONG area = (c.ink.right - c.ink.left) * (c.ink.bottom - c.ink.top);
    // Bounds alone would accept a fill with holes; a count equal to the area of the bounds rules
    // them out.
    EXPECT_EQ(InkCount(w.surface), area);
    if (area) {
      EXPECT_EQ(w.At(c.ink.left, c.ink.top), 0xFFFA0000u) << "COLORREF 0x00BBGGRR";
    }
    DeleteObject(brush);
  }
}

TEST(GdiRaster, PaletteColoursLandAsTheirRgb) {
  // The low byte is red: 64000 is 0x00FA00, green 250, and 16384000 is 0xFA0000, blue 250, which
  // ends up in the pixel's lowest byte.
  struct Case { COLORREF color; uint32_t pixel; } cases[] = {
      {250, 0xFFFA0000u}, {64000, 0xFF00FA00u}, {16384000, 0xFF0000FAu},
      {9868950, 0xFF969696u}, {RGB(1, 2, 3), 0xFF010203u}};
  for (auto& c : cases) {
    WindowDc w(0, 4, 4);
    HBRUSH brush = CreateSolidBrush(c.color);
    RECT r{0, 0, 4, 4};
    FillRect(w.dc, &r, brush);
    EXPECT_EQ(w.At(1, 1), c.pixel);
    EXPECT_EQ(GetPixel(w.dc, 1, 1), c.color);
    DeleteObject(brush);
  }
}

TEST(GdiRaster, SurfaceDcOriginAndClip) {
  // A child at (10, 5) of a 40 x 24 surface, clipped to its 20 x 10 area.
  WindowDc w(0, 40, 24, POINT{10, 5}, RECT{10, 5, 30, 15});
  // Shifted by the origin this spans -90 to 110 across and -95 to 105 down, past the clip on every
  // side, so the clip alone decides the bounds below.
  RECT all{-100, -100, 100, 100};
  FillRect(w.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT ink = InkBounds(w.surface);
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.top, 5);
  EXPECT_EQ(ink.right, 30);
  EXPECT_EQ(ink.bottom, 15);
  EXPECT_EQ(SetPixel(w.dc, 0, 0, RGB(250, 0, 0)), RGB(250, 0, 0));
  EXPECT_EQ(w.At(10, 5), 0xFFFA0000u) << "logical (0,0) is the origin";
  // Logical (20,0) is surface (30,5): still on the 40-pixel surface, but the first column past the
  // clip's exclusive right edge.
  EXPECT_EQ(GetPixel(w.dc, 20, 0), CLR_INVALID) << "outside the clip";
  EXPECT_EQ(SetPixel(w.dc, -1, 0, 0), CLR_INVALID);
}

TEST(GdiRaster, NullBrushFillsNothing) {
  WindowDc w(0, 10, 10);
  RECT r{0, 0, 10, 10};
  // Filling with the null brush counts as success although it leaves no ink; zero is kept for the
  // bad brush and the null rectangle below.
  EXPECT_NE(FillRect(w.dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
  EXPECT_EQ(InkCount(w.surface), 0);
  EXPECT_EQ(FillRect(w.dc, &r, 0x999u), 0) << "not a brush";
  EXPECT_EQ(FillRect(w.dc, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
}

TEST(GdiRaster, RectangleHasPenOutlineAndBrushInside) {
  WindowDc w(0, 20, 20);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(250, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 250));
  // The previous objects are kept so that pen and brush can be deselected before they are deleted.
  HGDIOBJ oldPen = SelectObject(w.dc, pen), oldBrush = SelectObject(w.dc, brush);
  EXPECT_TRUE(Rectangle(w.dc, 2, 2, 8, 6));
  EXPECT_EQ(w.At(2, 2), 0xFFFA0000u);
  EXPECT_EQ(w.At(7, 5), 0xFFFA0000u) << "right and bottom edges are the last pixels inside";
  EXPECT_EQ(w.At(8, 5), kWhite);
  EXPECT_EQ(w.At(3, 3), 0xFF0000FAu);
  EXPECT_EQ(w.At(6, 4), 0xFF0000FAu);
  // The outline takes 16 pixels and the brush the 4 x 2 inside it, 24 together.
  EXPECT_EQ(InkCount(w.surface), 6 * 4);
  SelectObject(w.dc, oldPen);
  SelectObject(w.dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST(GdiRaster, LinesLeaveOutTheirLastPoint) {
  WindowDc w(0, 20, 20);
  MoveToEx(w.dc, 2, 3, nullptr);
  EXPECT_TRUE(LineTo(w.dc, 12, 3));
  EXPECT_EQ(w.At(2, 3), 0xFF000000u);
  EXPECT_EQ(w.At(11, 3), 0xFF000000u);
  EXPECT_EQ(w.At(12, 3), kWhite);
  EXPECT_EQ(InkCount(w.surface), 10);
  POINT previous{};
  MoveToEx(w.dc, 0, 0, &previous);
  // LineTo leaves the current position on its end point, x = 12, even though that pixel was not
  // drawn.
  EXPECT_EQ(previous.x, 12);
  LineTo(w.dc, 5, 5);  // a diagonal
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.At(i, i), 0xFF000000u) << i;
  // End points far outside draw only what is inside, and quickly.
  WindowDc far(0, 20, 20);
  // The two ends are 4,000,000,000 apart, more than a signed 32-bit difference can hold, and
  // stepping through every point would be slow. Only the 20 pixels of row 10 may show.
  MoveToEx(far.dc, -2000000000, 10, nullptr);
  LineTo(far.dc, 2000000000, 10);
  EXPECT_EQ(InkCount(far.surface), 20);
}

TEST(GdiRaster, BitBltCopiesAndClips) {
  WindowDc w(0, 40, 24);
  HDC mem = CreateCompatibleDC(w.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(w.dc, 10, 10);
  HGDIOBJ old = SelectObject(mem, bitmap);
  RECT r{0, 0, 10, 10};
  FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetPixel(mem, 1, 2, RGB(250, 0, 0));
  SetPixel(mem, 9, 9, RGB(0, 0, 250));
  // Only 5 x 4 pixels of the block fit on the surface. The red marker (1,2) lands at (36,22); the
  // blue one would land at (44,29) and is cut.
  EXPECT_TRUE(BitBlt(w.dc, 35, 20, 10, 10, mem, 0, 0, SRCCOPY));
  EXPECT_EQ(w.At(36, 22), 0xFFFA0000u);
  EXPECT_EQ(InkCount(w.surface), 1) << "the rest is white or cut at the edge";
  EXPECT_TRUE(BitBlt(w.dc, 0, 0, 20, 20, mem, 5, 5, SRCCOPY));
  EXPECT_EQ(w.At(4, 4), 0xFF0000FAu) << "source (9,9) lands at (4,4)";
  // (6,6) would read source (11,11), past the 10 x 10 bitmap.
  EXPECT_EQ(w.At(6, 6), kWhite) << "outside the source leaves the destination";
  EXPECT_FALSE(BitBlt(w.dc, 0, 0, 5, 5, 0, 0, 0, SRCCOPY)) << "no source";
  EXPECT_FALSE(BitBlt(w.dc, 0, 0, 5, 5, mem, 0, 0, 0x00EE0086u)) << "unsupported operation";
  // BLACKNESS reads no source, so a zero source DC is accepted here, unlike with SRCCOPY above.
  EXPECT_TRUE(BitBlt(w.dc, 0, 0, 2, 2, 0, 0, 0, BLACKNESS));
  EXPECT_EQ(w.At(1, 1), 0xFF000000u);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bitmap);
}

TEST(GdiRaster, BitBltWithinOneSurfaceOverlapping) {
  WindowDc w(0, 8, 1);
  // Each column gets its own red value, so a copy that overwrote pixels before reading them would
  // show: going left to right, column 0 would smear over the whole row.
  for (int x = 0; x < 8; ++x) SetPixel(w.dc, x, 0, RGB(x, 0, 0));
  EXPECT_TRUE(BitBlt(w.dc, 1, 0, 7, 1, w.dc, 0, 0, SRCCOPY));
  for (int x = 1; x < 8; ++x) EXPECT_EQ(GetPixel(w.dc, x, 0), RGB(x - 1, 0, 0)) << x;
}

// Overlapping copies within one surface in every direction, against the
// result of reading every source pixel before writing any.
TEST(GdiRaster, BitBltOverlappingInEveryDirection) {
  // The signs cover all four straight and all four diagonal directions, so both the row order and
  // the column order of the copy matter.
  struct Case { int dx, dy; } cases[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 3}, {-3, -2}, {3, -1}, {-2, 2}};
  constexpr int kW = 12, kH = 9;
  for (auto& c : cases) {
    WindowDc w(0, kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) SetPixel(w.dc, x, y, RGB(x, y, 7));
    uint32_t before[kH][kW];
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) before[y][x] = w.At(x, y);
    // The block at (2, 2), 8 x 5, moves by (dx, dy).
    EXPECT_TRUE(BitBlt(w.dc, 2 + c.dx, 2 + c.dy, 8, 5, w.dc, 2, 2, SRCCOPY));
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // Traces each pixel back to where it would have come from. For the move (2, 3), pixel
        // (4,5) comes from (2,2), the block's first pixel. Pixels outside the moved block must
        // keep their old value, and parts moved off the surface are not looked at.
        int sx = x - c.dx, sy = y - c.dy;
        bool moved = sx >= 2 && sx < 10 && sy >= 2 && sy < 7;
        uint32_t want = moved ? before[sy][sx] : before[y][x];
        EXPECT_EQ(w.At(x, y), want) << "move " << c.dx << "," << c.dy << " at " << x << "," << y;
      }
    }
  }
}

TEST(GdiRaster, StockBitmapDrawsNowhere) {
  WindowDc w(0, 4, 4);
  HDC mem = CreateCompatibleDC(w.dc);
  RECT r{0, 0, 4, 4};
  // No bitmap has been selected into this DC. The fill still reports success, yet not even pixel
  // (0,0) can be read back.
  EXPECT_NE(FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  EXPECT_EQ(GetPixel(mem, 0, 0), CLR_INVALID);
  DeleteDC(mem);
}

TEST(GdiRaster, ComposeStacksLayersBottomFirst) {
  Surface screen, a, b;
  screen.Resize(10, 10, 0xFF000000u);
  a.Resize(6, 6, 0xFFFA0000u);
  b.Resize(6, 6, 0xFF0000FAu);
  b.pixels[0] = 0x00FFFFFFu;  // one transparent pixel
  // The first layer covers 0 to 5 both ways and the second 3 to 8, so they overlap in 3 to 5. The
  // third lies wholly off the screen and must change nothing.
  Compose(&screen, {{&a, POINT{0, 0}}, {&b, POINT{3, 3}}, {&a, POINT{-100, 50}}});
  EXPECT_EQ(screen.pixels[0], 0xFFFA0000u);
  EXPECT_EQ(screen.pixels[4 * 10 + 4], 0xFF0000FAu) << "upper layer wins";
  EXPECT_EQ(screen.pixels[3 * 10 + 3], 0xFFFA0000u) << "transparent pixel shows the one below";
  EXPECT_EQ(screen.pixels[8 * 10 + 8], 0xFF0000FAu);
  EXPECT_EQ(screen.pixels[9 * 10 + 9], 0xFF000000u) << "past the layer";
  EXPECT_EQ(screen.pixels[0 * 10 + 9], 0xFF000000u);
}

}  // namespace
