// Writes example images of the drawing layer (text in the item's sizes and
// styles, fills, bars and icons) at 240 and 480 pixels wide, for a person to
// look at, and checks them: each PNG holds the drawn surface, and the 240
// one matches the reviewed copy, docs/gdi-example.png.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/gdi_support.h"
#include "support/png_compare.h"

using namespace ce::gdi;
using gdi_test::MakeFont;
using gdi_test::OutputPath;
using gdi_test::WindowDc;

namespace {

// A blue "i" in a yellow ring (filled disc when `filled`), transparent around.
std::vector<uint32_t> RingIcon(int size, bool filled) {
  // Zero is a fully transparent pixel, so whatever is not painted below stays see-through.
  std::vector<uint32_t> px(static_cast<size_t>(size * size), 0);
  // At size 16 the centre is 7.5, the outer radius 7.5 and the inner one 5.5, which makes the ring
  // two pixels thick.
  double c = (size - 1) / 2.0, outer = size / 2.0 - 0.5, inner = outer - size / 8.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double d = std::hypot(x - c, y - c);
      uint32_t& p = px[static_cast<size_t>(y * size + x)];
      if (d <= outer && (filled || d >= inner)) p = 0xFFFAE100u;
      // The letter is laid out on a grid of 16 units: at size 16 the stem covers columns 7 and 8,
      // rows 6 to 11, and the dot rows 3 and 4. Below 16 the unit is 0 and no letter appears.
      int u = size / 16;
      bool stem = x >= 7 * u && x < 9 * u && y >= 6 * u && y < 12 * u;
      bool dot = x >= 7 * u && x < 9 * u && y >= 3 * u && y < 5 * u;
      // Set after the ring colour, so the letter stays on top of the filled disc.
      if (stem || dot) p = 0xFF0000FAu;
    }
  }
  return px;
}

// Paints everything into a memory DC, copies it to the window's surface in one step, then writes
// and checks the file. A null reference leaves out the comparison with a reviewed copy.
void DrawExample(int width, const char* name, const char* reference) {
  // Scale 1 at 240 wide and 2 at 480; the positions below are multiplied by it.
  int s = width > 320 ? 2 : 1;
  int height = 120 * s;
  WindowDc window(0, width, height, 0xFFFFFFFFu);
  // Taken after the window's DC exists, so that DC is in both counts and only objects made here
  // can change the result.
  size_t before = LiveObjectCount();
  HDC mem = CreateCompatibleDC(window.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(window.dc, width, height);
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  RECT all{0, 0, width, height};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  std::vector<uint32_t> off = RingIcon(16 * s, false), on = RingIcon(16 * s, true);
  HICON offline = CreateIconFromPixels(16 * s, 16 * s, off.data());
  HICON online = CreateIconFromPixels(16 * s, 16 * s, on.data());
  SetBkMode(mem, TRANSPARENT);

  // Item line offline (normal weight) on white, then online (bold) on the
  // highlight colour.
  int item = 14 + 10 * s;
  HBRUSH highlight = CreateSolidBrush(RGB(0, 90, 170));
  // A line is 24 high at scale 1 and 34 at scale 2, not 48, since its font stays 14 high at both.
  // The second line fills the strip directly below the first.
  RECT selected{0, item, width, 2 * item};
  FillRect(mem, &selected, highlight);
  struct Line { int top; bool bold; COLORREF color; HICON icon; const char16_t* text; };
  Line lines[] = {{0, false, RGB(0, 0, 0), offline, u"Today: 1485 kB, 4.96 USD"},
                  {item, true, RGB(250, 250, 250), online, u"in 1485 kB out 314 kB 20:00"}};
  for (const Line& l : lines) {
    HFONT font = MakeFont(14, l.bold);
    HGDIOBJ oldFont = SelectObject(mem, font);
    // Centres the icon in its line. At scale 1 it starts 4 down and takes 16 of 24; at scale 2 it
    // starts 1 down and takes 32 of 34.
    DrawIconEx(mem, 3 * s, l.top + 14 / 2 - 3 * s, l.icon, 0, 0, 0, 0, DI_NORMAL);
    SetTextColor(mem, l.color);
    // The icon ends at 19 * s, which leaves a gap of 6 * s before the text.
    RECT r{25 * s, l.top, width, l.top + item};
    DrawTextW(mem, l.text, -1, &r, DT_VCENTER);
    // Deselected first, because a font still in a DC lives on after DeleteObject.
    SelectObject(mem, oldFont);
    DeleteObject(font);
  }
  // Limit bars in red, green and blue.
  COLORREF bars[] = {RGB(250, 0, 0), RGB(0, 250, 0), RGB(0, 0, 250)};
  for (int row = 0; row < 3; ++row) {
    HBRUSH b = CreateSolidBrush(bars[row]);
    // Each bar is 2 * s high and touches the next. At scale 1 they start at x 25 and end at 85,
    // 135 and 185, with tops at 52, 54 and 56.
    RECT bar{25 * s, 2 * item + 4 * s + 2 * s * row, 25 * s + (60 + 50 * row) * s,
             2 * item + 4 * s + 2 * s * (row + 1)};
    FillRect(mem, &bar, b);
    DeleteObject(b);
  }
  // Dialog-like text in the system font, italic and underlined, and a framed box.
  SetTextColor(mem, RGB(0, 0, 0));
  // At scale 1 this spans y 60 to 98, between the last bar, which ends at 58, and the framed box,
  // which starts at 100.
  RECT body{4 * s, 2 * item + 12 * s, width - 4 * s, height - 22 * s};
  DrawTextW(mem, u"System font: &Settings, Tariff, Limits. Text wraps at spaces.",
            -1, &body, DT_WORDBREAK);
  // This font does grow with the scale, unlike that of the item lines.
  HFONT italic = MakeFont(14 * s, false, true, true);
  HGDIOBJ oldFont = SelectObject(mem, italic);
  RECT it{4 * s, height - 20 * s, width - 4 * s, height - 2 * s};
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(150, 150, 150));
  HGDIOBJ oldPen = SelectObject(mem, pen);
  // With the null brush Rectangle draws only the frame and leaves the inside as it was.
  HGDIOBJ oldBrush = SelectObject(mem, GetStockObject(NULL_BRUSH));
  Rectangle(mem, it.left, it.top, it.right, it.bottom);
  DrawTextW(mem, u"Italic underlined, centred", -1, &it, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(mem, oldBrush);
  SelectObject(mem, oldPen);
  SelectObject(mem, oldFont);
  DeleteObject(pen);
  DeleteObject(italic);

  // Must come before the bitmap is taken out of the memory DC, as the picture is in that bitmap.
  BitBlt(window.dc, 0, 0, width, height, mem, 0, 0, SRCCOPY);
  SelectObject(mem, oldBitmap);
  DeleteDC(mem);
  DeleteObject(bitmap);
  DeleteObject(highlight);
  DestroyIcon(offline);
  DestroyIcon(online);
  // Holds only if each object made above was both deselected and deleted.
  EXPECT_EQ(LiveObjectCount(), before);

  std::string error;
  std::string path = OutputPath(name);
  // ASSERT, because the comparisons below read the file back.
  ASSERT_TRUE(WritePng(window.surface, path, &error)) << error;
  // An empty answer means no difference; otherwise the text shows up in the failure message.
  EXPECT_EQ(png_test::DiffersFromSurface(path, window.surface), "");
  if (reference != nullptr) {
    EXPECT_EQ(png_test::DiffersFromReference(path, reference), "");
  }
}

TEST(GdiExample, WritesTheExampleAt240Wide) { DrawExample(240, "gdi-example-240.png", "gdi-example.png"); }
TEST(GdiExample, WritesTheExampleAt480Wide) { DrawExample(480, "gdi-example-480.png", nullptr); }

TEST(GdiExample, WritePngReportsAFolderThatIsMissing) {
  Surface s;
  // The surface has a size, so the missing folder is the only reason left to fail.
  s.Resize(2, 2);
  std::string error;
  EXPECT_FALSE(WritePng(s, "/nonexistent-folder/x.png", &error));
  EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos) << error;
  // Never resized, so it has no pixels and is refused even where the folder exists.
  Surface empty;
  EXPECT_FALSE(WritePng(empty, OutputPath("empty.png"), &error));
}

}  // namespace
