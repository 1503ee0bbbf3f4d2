// Drawing objects: counting, selection and deletion rules, stock objects and
// the logical font of the system font.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "support/gdi_support.h"

using namespace ce::gdi;
using gdi_test::WindowDc;

namespace {

TEST(GdiObjects, EveryKindCountsUntilDeleted) {
  // Counts are compared with this start value, because objects from elsewhere in the program may
  // be alive already.
  size_t before = LiveObjectCount();
  WindowDc window;
  EXPECT_EQ(LiveObjectCount(), before + 1);
  HDC mem = CreateCompatibleDC(window.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(window.dc, 10, 10);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
  LOGFONTW lf{};
  // Only the height is set; the other fields stay zero and the font must still be made.
  lf.lfHeight = 14;
  HFONT font = CreateFontIndirectW(&lf);
  uint32_t px = 0xFF00FF00u;
  HICON icon = CreateIconFromPixels(1, 1, &px);
  for (HANDLE h : {mem, bitmap, brush, pen, font, icon}) ASSERT_NE(h, 0u);
  // The window's DC and the six objects made here.
  EXPECT_EQ(LiveObjectCount(), before + 7);
  EXPECT_TRUE(DeleteDC(mem));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DestroyIcon(icon));
  // What remains is the window's own DC, which lives as long as the WindowDc.
  EXPECT_EQ(LiveObjectCount(), before + 1);
  // A second delete of the same handle fails and changes nothing.
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(DeleteDC(mem));
}

TEST(GdiObjects, StockObjectsAreNotCountedAndSurviveDeletion) {
  size_t before = LiveObjectCount();
  // The null brush and null pen are real objects too, with handles of their own.
  for (int i : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, BLACK_PEN, WHITE_PEN, NULL_PEN, SYSTEM_FONT}) {
    HGDIOBJ h = GetStockObject(i);
    ASSERT_NE(h, 0u) << i;
    EXPECT_EQ(GetStockObject(i), h) << "stock objects are one object each";
    EXPECT_TRUE(DeleteObject(h)) << i;
    EXPECT_EQ(GetStockObject(i), h);
    // With no buffer GetObjectW answers the size it would need, which is above 0 only for a live
    // object; the tests below use it in the same way.
    EXPECT_GT(GetObjectW(h, 0, nullptr), 0) << "still alive after DeleteObject";
  }
  EXPECT_EQ(GetStockObject(9999), 0u);
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(GdiObjects, SystemFontIsDejaVuSansOfNormalWeight) {
  LOGFONTW lf{};
  // The result is the number of bytes copied, so equality means the whole structure was filled.
  ASSERT_EQ(GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, 16);
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(lf.lfUnderline, 0);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"DejaVu Sans");
}

TEST(GdiObjects, FontKeepsItsLogicalFont) {
  LOGFONTW lf{};
  // Starting from the system font brings its face name along, which is checked again at the end.
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  lf.lfHeight = 14;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  lf.lfUnderline = 1;
  HFONT font = CreateFontIndirectW(&lf);
  LOGFONTW back{};
  EXPECT_EQ(GetObjectW(font, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(back.lfHeight, 14);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(back.lfItalic, 1);
  EXPECT_EQ(back.lfUnderline, 1);
  EXPECT_EQ(std::u16string(back.lfFaceName), u"DejaVu Sans");
  // A short buffer takes only what fits.
  LONG height = 0;
  // The height is the first field of LOGFONTW, so a buffer the size of one LONG receives exactly
  // that.
  EXPECT_EQ(GetObjectW(font, sizeof height, &height), static_cast<int>(sizeof height));
  EXPECT_EQ(height, 14);
  // Without a buffer the answer is the full size needed, and nothing is copied.
  EXPECT_EQ(GetObjectW(font, sizeof back, nullptr), static_cast<int>(sizeof(LOGFONTW)));
  EXPECT_EQ(CreateFontIndirectW(nullptr), 0u);
  DeleteObject(font);
}

TEST(GdiObjects, SelectReturnsThePreviousObjectOfThatKind) {
  WindowDc window;
  HDC mem = CreateCompatibleDC(window.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(window.dc, 4, 4);
  // The returned handle is what has to be selected again before the new bitmap can be deleted.
  HBITMAP stockBitmap = SelectObject(mem, bitmap);
  EXPECT_NE(stockBitmap, 0u) << "a memory DC starts with the 1x1 stock bitmap";
  BITMAP bm{};
  ASSERT_GT(GetObjectW(stockBitmap, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
  EXPECT_EQ(SelectObject(mem, brush), GetStockObject(WHITE_BRUSH));
  // No pen was selected before, so the black pen comes back as the default, here replaced by
  // itself.
  EXPECT_EQ(SelectObject(mem, GetStockObject(BLACK_PEN)), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(mem, GetStockObject(WHITE_BRUSH)), brush);
  // Putting the stock bitmap back frees the other one for the DeleteObject below.
  EXPECT_EQ(SelectObject(mem, stockBitmap), bitmap);
  DeleteDC(mem);
  DeleteObject(bitmap);
  DeleteObject(brush);
}

TEST(GdiObjects, SelectionsThatFail) {
  WindowDc window;
  HDC mem = CreateCompatibleDC(window.dc);
  HDC other = CreateCompatibleDC(window.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(window.dc, 4, 4);
  uint32_t px = 0;
  HICON icon = CreateIconFromPixels(1, 1, &px);
  EXPECT_EQ(SelectObject(window.dc, bitmap), 0u) << "a window DC takes no bitmap";
  // Has to succeed first, so that the refusal on the next line is due to the bitmap being held by
  // this DC.
  EXPECT_NE(SelectObject(mem, bitmap), 0u);
  EXPECT_EQ(SelectObject(other, bitmap), 0u) << "a bitmap is in one DC at a time";
  // Icons and DCs have handles like the rest but are not kinds a DC can hold.
  EXPECT_EQ(SelectObject(mem, icon), 0u);
  EXPECT_EQ(SelectObject(mem, other), 0u);
  EXPECT_EQ(SelectObject(mem, 0x12345678u), 0u);
  EXPECT_EQ(SelectObject(0x12345678u, GetStockObject(BLACK_BRUSH)), 0u);
  EXPECT_FALSE(DeleteDC(window.dc)) << "window DCs go back to the window system";
  // Both DCs go before the bitmap, which cannot be deleted while one of them holds it.
  DeleteDC(other);
  DeleteDC(mem);
  DeleteObject(bitmap);
  DestroyIcon(icon);
}

TEST(GdiObjects, DeletingSelectedObjects) {
  // Taken before the window exists, so unlike in some other tests the window's DC adds one to each
  // count below.
  size_t before = LiveObjectCount();
  WindowDc window;
  HDC mem = CreateCompatibleDC(window.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(window.dc, 4, 4);
  HGDIOBJ stockBitmap = SelectObject(mem, bitmap);
  EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap cannot be deleted";
  LOGFONTW lf{};
  lf.lfHeight = 12;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(mem, font);
  EXPECT_TRUE(DeleteObject(font)) << "a selected font is deleted once deselected";
  // The font still counts although its deletion was accepted: window DC, memory DC, bitmap and
  // font make four.
  EXPECT_EQ(LiveObjectCount(), before + 4);
  // Selecting the old font hands back the handle of the deleted one, and that same step ends its
  // life, so the count falls to three.
  EXPECT_EQ(SelectObject(mem, oldFont), font);
  EXPECT_EQ(LiveObjectCount(), before + 3);
  EXPECT_EQ(GetObjectW(font, 0, nullptr), 0) << "gone";
  // Deleting the DC deselects what it holds.
  HPEN pen = CreatePen(PS_SOLID, 2, 0);
  SelectObject(mem, pen);
  // Accepted but put off, as with the font; this time it is the DC's own deletion that lets the
  // pen go.
  DeleteObject(pen);
  EXPECT_TRUE(DeleteDC(mem));
  EXPECT_TRUE(DeleteObject(bitmap)) << "free once its DC is gone";
  EXPECT_EQ(LiveObjectCount(), before + 1);
  (void)stockBitmap;
}

TEST(GdiObjects, BitmapSizes) {
  WindowDc window;
  // A side of 0 gives a 1 x 1 bitmap whatever the other side is, while a negative side is refused.
  // The last case would need 16384 * 16384 * 4 bytes, which is 1 GiB, and is refused as well.
  struct { int cx, cy; bool ok; LONG w, h; } cases[] = {
      {240, 24, true, 240, 24}, {0, 0, true, 1, 1},   {0, 5, true, 1, 1},
      {-1, 5, false, 0, 0},     {1 << 20, 1, false, 0, 0}, {16384, 16384, false, 0, 0}};
  for (auto& c : cases) {
    HBITMAP b = CreateCompatibleBitmap(window.dc, c.cx, c.cy);
    EXPECT_EQ(b != 0, c.ok) << c.cx << "x" << c.cy;
    // A refused size has no bitmap to measure or delete.
    if (!b) continue;
    BITMAP bm{};
    GetObjectW(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, c.w);
    EXPECT_EQ(bm.bmHeight, c.h);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(b);
  }
  EXPECT_EQ(CreateCompatibleBitmap(0x999u, 4, 4), 0u) << "needs a live DC";
}

// A bitmap made after one of the same size was deleted is black all over,
// whatever the deleted one held; at every size, again and again.
TEST(GdiObjects, NewBitmapsAreBlackAfterOthersWereDeleted) {
  WindowDc window;
  // The repeated sizes, next to each other and with others between, give a new bitmap the chance
  // to get the memory of a deleted one.
  const SIZE sizes[] = {{240, 24}, {240, 24}, {480, 34}, {7, 3}, {240, 24}, {1, 1}};
  for (int round = 0; round < 3; ++round) {
    for (const SIZE& size : sizes) {
      HDC mem = CreateCompatibleDC(window.dc);
      HBITMAP b = CreateCompatibleBitmap(window.dc, size.cx, size.cy);
      HGDIOBJ old = SelectObject(mem, b);
      // Samples a grid instead of every pixel: 24 rows are read in steps of 4. The lower bound of
      // 1 matters for small sizes, where 3 / 5 is 0 and the loop would not end.
      for (LONG y = 0; y < size.cy; y += std::max<LONG>(1, size.cy / 5)) {
        for (LONG x = 0; x < size.cx; x += std::max<LONG>(1, size.cx / 7)) {
          ASSERT_EQ(GetPixel(mem, x, y), RGB(0, 0, 0)) << size.cx << "x" << size.cy << " at " << x << "," << y;
        }
      }
      // The grid can miss the last corner: at 240 x 24 it stops at x 238 and y 20.
      EXPECT_EQ(GetPixel(mem, size.cx - 1, size.cy - 1), RGB(0, 0, 0));
      RECT all{0, 0, size.cx, size.cy};
      // Leaves the bitmap white before it is deleted, so memory used again without clearing would
      // show in a later pass.
      FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      SelectObject(mem, old);
      DeleteDC(mem);
      DeleteObject(b);
    }
  }
}

TEST(GdiObjects, DcSettingsReturnThePreviousValue) {
  WindowDc window;
  // Each setter answers the value before it, so the first calls also pin the defaults: opaque
  // mode, black text and a white background.
  EXPECT_EQ(SetBkMode(window.dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(window.dc, OPAQUE), TRANSPARENT);
  EXPECT_EQ(SetBkMode(window.dc, 7), 0) << "unknown mode";
  EXPECT_EQ(SetTextColor(window.dc, RGB(250, 0, 0)), RGB(0, 0, 0));
  EXPECT_EQ(GetTextColor(window.dc), RGB(250, 0, 0));
  EXPECT_EQ(SetBkColor(window.dc, RGB(1, 2, 3)), RGB(255, 255, 255));
  // A bad DC needs an answer of its own, because 0 is a valid colour, black.
  EXPECT_EQ(SetTextColor(0x999u, 0), CLR_INVALID);
  EXPECT_EQ(GetDeviceCaps(window.dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(window.dc, HORZRES), 240);
}

// The sequence an item paint makes, restored and deleted in full, leaves
// nothing behind.
TEST(GdiObjects, PaintLikeSequenceLeavesNoObjectBehind) {
  WindowDc window(7);
  // Taken after the window, so its DC is part of the start value and the end must match exactly.
  size_t before = LiveObjectCount();
  HBRUSH highlight = CreateSolidBrush(RGB(0, 0, 128));
  HBRUSH text = CreateSolidBrush(RGB(250, 250, 250));
  HDC mem = CreateCompatibleDC(window.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(window.dc, 240, 24);
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  RECT client{0, 0, 240, 24};
  FillRect(mem, &client, highlight);
  LOGFONTW lf{};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  lf.lfHeight = 14;
  lf.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectW(&lf);
  SetBkMode(mem, TRANSPARENT);
  SetTextColor(mem, RGB(250, 250, 250));
  HGDIOBJ oldFont = SelectObject(mem, font);
  RECT textRect{25, 0, 240, 24};
  // The result is the height of the drawn text, and 0 would mean failure.
  EXPECT_GT(DrawTextW(mem, u"in 12 kB out 3 kB", -1, &textRect, DT_VCENTER), 0);
  EXPECT_TRUE(BitBlt(window.dc, 0, 0, 240, 24, mem, 0, 0, SRCCOPY));
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBitmap);
  // Two brushes, the memory DC, the bitmap and the font. Deselecting deletes nothing by itself, so
  // all five are still there.
  EXPECT_EQ(LiveObjectCount(), before + 5);
  // With the old font and bitmap back in place, each deletion from here on takes effect at once.
  DeleteDC(mem);
  DeleteObject(bitmap);
  DeleteObject(highlight);
  DeleteObject(text);
  DeleteObject(font);
  EXPECT_EQ(LiveObjectCount(), before);
}

// Thousands of live objects made and deleted in a scattered order: every
// handle stays distinct and answers its own object until deleted, and none
// after, however the table below has grown and closed its gaps.
TEST(GdiObjects, ManyObjectsAnswerTheirOwnValueUntilDeleted) {
  size_t before = LiveObjectCount();
  std::vector<std::pair<HBRUSH, COLORREF>> live;
  std::vector<HBRUSH> deleted;
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 1500; ++i) {
      COLORREF color = next() & 0x00FFFFFFu;
      HBRUSH b = CreateSolidBrush(color);
      ASSERT_NE(b, 0u);
      live.emplace_back(b, color);
    }
    for (size_t n = live.size() * 2 / 3; n > 0; --n) {
      size_t at = next() % live.size();
      ASSERT_TRUE(DeleteObject(live[at].first));
      deleted.push_back(live[at].first);
      live[at] = live.back();
      live.pop_back();
    }
    for (const auto& [b, color] : live) {
      LOGBRUSH lb{};
      ASSERT_EQ(GetObjectW(b, sizeof lb, &lb), int(sizeof lb));
      ASSERT_EQ(lb.lbColor, color);
    }
    for (HBRUSH b : deleted) ASSERT_EQ(GetObjectW(b, 0, nullptr), 0);
    EXPECT_EQ(LiveObjectCount(), before + live.size());
  }
  std::vector<HANDLE> all;
  for (const auto& entry : live) all.push_back(entry.first);
  all.insert(all.end(), deleted.begin(), deleted.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a handle was given twice";
  for (const auto& entry : live) DeleteObject(entry.first);
  EXPECT_EQ(LiveObjectCount(), before);
}

}  // namespace
