// Text: DrawTextW's documented flags, measuring, fonts' weights and slants,
// prefixes and clipping, checked by geometry (where ink lands) only.
#include <gtest/gtest.h>

#include <vector>

#include <utility>

#include "support/gdi_support.h"

using namespace ce::gdi;
using gdi_test::InkBounds;
using gdi_test::InkCount;
using gdi_test::MakeFont;
using gdi_test::WindowDc;

namespace {

// A DC on a white surface with a 14-pixel font of the given style selected,
// black text on a transparent background.
struct TextDc : WindowDc {
  HFONT font;
  HGDIOBJ old;
  explicit TextDc(int w = 240, int h = 60, bool bold = false, bool italic = false,
                  bool underline = false)
      : WindowDc(0, w, h), font(MakeFont(14, bold, italic, underline)) {
    old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
  }
  ~TextDc() {
    SelectObject(dc, old);
    DeleteObject(font);
  }
  int Width(const char16_t* text) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, text, static_cast<int>(std::u16string(text).size()), &size));
    return size.cx;
  }
};

TEST(GdiText, CellHeightFollowsLogicalHeight) {
  TextDc t;
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(t.dc, u"Hg", 2, &size));
  EXPECT_EQ(size.cy, 14) << "lfHeight > 0 is the cell height";
  EXPECT_GT(size.cx, 10);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(t.dc, &tm));
  EXPECT_EQ(tm.tmHeight, 14);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, 14);
  HFONT chars = MakeFont(-14);
  HGDIOBJ previous = SelectObject(t.dc, chars);
  ASSERT_TRUE(GetTextMetricsW(t.dc, &tm));
  EXPECT_GT(tm.tmHeight, 14) << "lfHeight < 0 is the character height, the cell is taller";
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 14);
  SelectObject(t.dc, previous);
  DeleteObject(chars);
  EXPECT_FALSE(GetTextExtentPoint32W(t.dc, u"x", -1, &size));
  EXPECT_FALSE(GetTextExtentPoint32W(0x999u, u"x", 1, &size));
}

// Where the text's cell lands for a flag combination in a 200 x 40 box at
// (20, 10): text is a 14-pixel line, so a centred line starts at 10 + 13.
TEST(GdiText, DrawTextPlacesTheLineByItsFlags) {
  struct Case {
    const char* name;
    UINT format;
    bool vertical;    // the line's cell moves down from the top
    int cellTop;      // expected top of the cell
    int result;       // DrawTextW's answer
    char horizontal;  // 'L', 'C' or 'R'
  } cases[] = {
      {"VCENTER alone stays at the top", DT_VCENTER, false, 10, 14, 'L'},
      {"BOTTOM alone stays at the top", DT_BOTTOM, false, 10, 14, 'L'},
      {"SINGLELINE|VCENTER centres", DT_SINGLELINE | DT_VCENTER, true, 23, 27, 'L'},
      {"SINGLELINE|BOTTOM sits on the bottom", DT_SINGLELINE | DT_BOTTOM, true, 36, 40, 'L'},
      {"RIGHT", DT_RIGHT, false, 10, 14, 'R'},
      {"CENTER", DT_CENTER, false, 10, 14, 'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextDc t;
    // The ink of the same line drawn with its cell at (0, 0), found by
    // drawing it at (20, 0) so that no side bearing is clipped.
    TextDc reference;
    RECT at0{20, 0, 240, 60};
    DrawTextW(reference.dc, u"Today 12 kB", -1, &at0, DT_NOCLIP);
    RECT ink0 = InkBounds(reference.surface);
    ink0.left -= 20;
    int w = t.Width(u"Today 12 kB");

    RECT box{20, 10, 220, 50};
    EXPECT_EQ(DrawTextW(t.dc, u"Today 12 kB", -1, &box, c.format | DT_NOCLIP), c.result);
    RECT ink = InkBounds(t.surface);
    EXPECT_EQ(ink.top - ink0.top, c.cellTop);
    EXPECT_EQ(ink.bottom - ink.top, ink0.bottom - ink0.top);
    int left = c.horizontal == 'L' ? 20 : c.horizontal == 'R' ? 220 - w : 20 + (200 - w) / 2;
    EXPECT_EQ(ink.left - ink0.left, left);
  }
}

TEST(GdiText, CalcRectMeasuresAndDrawsNothing) {
  TextDc t;
  RECT r{25, 0, 240, 24};
  EXPECT_EQ(DrawTextW(t.dc, u"Today 12 kB", -1, &r, DT_CALCRECT | DT_SINGLELINE), 14);
  EXPECT_EQ(r.left, 25);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 25 + t.Width(u"Today 12 kB"));
  EXPECT_EQ(r.bottom, 14);
  EXPECT_EQ(InkCount(t.surface), 0);
  // Two lines by a line break: as wide as the wider, two cells high.
  RECT two{0, 5, 240, 6};
  EXPECT_EQ(DrawTextW(t.dc, u"ab\r\nlonger line", -1, &two, DT_CALCRECT), 28);
  EXPECT_EQ(two.right, t.Width(u"longer line"));
  EXPECT_EQ(two.bottom, 5 + 28);
  // Word breaks wrap inside the given width.
  RECT narrow{0, 0, t.Width(u"one two"), 0};
  EXPECT_EQ(DrawTextW(t.dc, u"one two three", -1, &narrow, DT_CALCRECT | DT_WORDBREAK), 28);
  EXPECT_LE(narrow.right, t.Width(u"one two"));
  EXPECT_EQ(InkCount(t.surface), 0);
}

TEST(GdiText, LinesBreakOnlyAtLineBreaksWithoutWordBreak) {
  struct Case { const char16_t* text; UINT format; int height; } cases[] = {
      {u"one two three four five six seven", 0, 14},
      {u"one two three four five six seven", DT_WORDBREAK, 28},
      {u"a\nb\rc\r\nd", 0, 56},
      {u"a\nb\rc\r\nd", DT_SINGLELINE, 14},
      {u"last break\r\n", 0, 14},
      {u"", 0, 14},
  };
  for (auto& c : cases) {
    TextDc t(120);
    RECT r{0, 0, 120, 60};
    EXPECT_EQ(DrawTextW(t.dc, c.text, -1, &r, c.format), c.height)
        << std::string(c.text, c.text + std::u16string(c.text).size()) << " format " << c.format;
  }
}

TEST(GdiText, TextIsClippedToItsRectangleUnlessNoClip) {
  for (UINT flags : {0u, static_cast<UINT>(DT_NOCLIP)}) {
    TextDc t;
    RECT r{10, 10, 40, 20};
    DrawTextW(t.dc, u"A long line of text", -1, &r, flags);
    RECT ink = InkBounds(t.surface);
    if (flags & DT_NOCLIP) {
      EXPECT_GT(ink.right, 40);
      EXPECT_GT(ink.bottom, 20);
    } else {
      EXPECT_GE(ink.left, 10);
      EXPECT_LE(ink.right, 40);
      EXPECT_LE(ink.bottom, 20);
    }
  }
}

TEST(GdiText, BoldIsWiderAndItalicDiffers) {
  TextDc normal, bold(240, 60, true), italic(240, 60, false, true);
  const char16_t* text = u"in 1485 kB out 314 kB";
  EXPECT_GT(bold.Width(text), normal.Width(text));
  RECT r{0, 0, 240, 60};
  DrawTextW(normal.dc, text, -1, &r, 0);
  DrawTextW(italic.dc, text, -1, &r, 0);
  EXPECT_NE(normal.surface.pixels, italic.surface.pixels);
  RECT a = InkBounds(normal.surface), b = InkBounds(italic.surface);
  EXPECT_EQ(a.top, b.top) << "same baseline and size";
}

TEST(GdiText, PrefixUnderlinesUnlessNoPrefix) {
  TextDc plain, prefixed, noPrefix, underlined(240, 60, false, false, true);
  RECT r{0, 0, 240, 60};
  // No descenders, so the underline is the lowest ink.
  DrawTextW(plain.dc, u"Limits", -1, &r, 0);
  DrawTextW(prefixed.dc, u"&Limits", -1, &r, 0);
  DrawTextW(noPrefix.dc, u"&Limits", -1, &r, DT_NOPREFIX);
  DrawTextW(underlined.dc, u"Limits", -1, &r, 0);
  RECT p = InkBounds(plain.surface), q = InkBounds(prefixed.surface);
  EXPECT_EQ(p.right, q.right) << "the & takes no room";
  EXPECT_GT(q.bottom, p.bottom) << "the L is underlined below the baseline";
  EXPECT_GT(InkCount(underlined.surface), InkCount(prefixed.surface)) << "only the L";
  EXPECT_GT(InkCount(prefixed.surface), InkCount(plain.surface));
  EXPECT_GT(InkBounds(noPrefix.surface).right, p.right) << "the & is shown";
  RECT u = InkBounds(underlined.surface);
  EXPECT_EQ(u.bottom, q.bottom);
  EXPECT_GE(u.right - u.left, plain.Width(u"Limits") - 1) << "the whole text is underlined";
  // "&&" is one ampersand.
  EXPECT_EQ(DrawTextW(plain.dc, u"a&&b", -1, &r, DT_CALCRECT), 14);
  EXPECT_EQ(r.right, plain.Width(u"a&b"));
}

TEST(GdiText, EndEllipsisFitsTheLine) {
  TextDc t;
  RECT r{0, 0, 60, 14};
  DrawTextW(t.dc, u"A very long line of text", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  EXPECT_LE(InkBounds(t.surface).right, 60);
}

TEST(GdiText, TextColourAndOpaqueBackground) {
  TextDc t;
  SetTextColor(t.dc, RGB(250, 0, 0));
  SetBkMode(t.dc, OPAQUE);
  SetBkColor(t.dc, RGB(0, 0, 250));
  RECT r{0, 0, 240, 60};
  DrawTextW(t.dc, u"Hi", -1, &r, 0);
  int w = t.Width(u"Hi");
  EXPECT_EQ(InkBounds(t.surface).right, w) << "background cell as wide as the text";
  EXPECT_EQ(InkBounds(t.surface).bottom, 14);
  bool sawRed = false;
  for (uint32_t p : t.surface.pixels) sawRed |= p == 0xFFFA0000u;
  EXPECT_TRUE(sawRed);
  EXPECT_EQ(t.At(0, 0), 0xFF0000FAu) << "top-left of the cell is background";
}

TEST(GdiText, TextOutDrawsAtThePoint) {
  TextDc t;
  TextDc reference;
  EXPECT_TRUE(TextOutW(reference.dc, 0, 0, u"Hg", 2));
  EXPECT_TRUE(TextOutW(t.dc, 30, 20, u"Hg", 2));
  RECT a = InkBounds(reference.surface), b = InkBounds(t.surface);
  EXPECT_EQ(b.left - a.left, 30);
  EXPECT_EQ(b.top - a.top, 20);
  EXPECT_FALSE(TextOutW(t.dc, 0, 0, u"x", -1));
  RECT box{0, 40, 20, 50};
  SetBkColor(t.dc, RGB(0, 250, 0));
  EXPECT_TRUE(ExtTextOutW(t.dc, 0, 40, ETO_OPAQUE | ETO_CLIPPED, &box, u"Hello", 5, nullptr));
  EXPECT_EQ(t.At(19, 49), 0xFF00FA00u);
  EXPECT_EQ(t.At(20, 45), 0xFFFFFFFFu) << "clipped to the box";
}

// Fonts of many heights and styles, more than the face caches hold, made
// and deleted in turn: each measures as it did the first time it was seen.
TEST(GdiText, ManyFontsInTurnKeepTheirMeasures) {
  WindowDc w(0, 240, 60);
  auto measure = [&](LONG height, bool bold, bool italic) {
    HFONT font = MakeFont(height, bold, italic);
    HGDIOBJ old = SelectObject(w.dc, font);
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(w.dc, &tm));
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(w.dc, u"0123 kB", 7, &size));
    SelectObject(w.dc, old);
    DeleteObject(font);
    return std::pair<LONG, LONG>{tm.tmHeight, size.cx};
  };
  std::vector<std::pair<LONG, LONG>> first;
  for (int round = 0; round < 3; ++round) {
    size_t i = 0;
    for (LONG height = 8; height < 48; height += 3) {
      for (int style = 0; style < 4; ++style, ++i) {
        auto m = measure(height, style & 1, style & 2);
        EXPECT_EQ(m.first, height) << "cell height";
        if (round == 0) {
          first.push_back(m);
        } else {
          EXPECT_EQ(m, first[i]) << "height " << height << " style " << style;
        }
      }
    }
  }
}

TEST(GdiText, BadArgumentsFail) {
  TextDc t;
  RECT r{0, 0, 10, 10};
  EXPECT_EQ(DrawTextW(t.dc, u"x", -1, nullptr, 0), 0);
  EXPECT_EQ(DrawTextW(t.dc, nullptr, 3, &r, 0), 0);
  EXPECT_EQ(DrawTextW(0x999u, u"x", -1, &r, 0), 0);
  // A lone surrogate is drawn as a replacement character, not read past.
  const char16_t broken[] = {u'a', 0xD800, 0};
  EXPECT_EQ(DrawTextW(t.dc, broken, -1, &r, 0), 14);
}

}  // namespace
