// The draw log: which calls are recorded, with which arguments and clip,
// under which window, and when recording is off.
#include <gtest/gtest.h>

#include "support/gdi_support.h"

using namespace ce::gdi;
using gdi_test::MakeFont;
using gdi_test::WindowDc;

namespace {

// The recording switch and the log outlive a single test, so each test starts with recording on
// and nothing logged.
class GdiDrawLog : public ::testing::Test {
 protected:
  void SetUp() override {
    EnableDrawLog(true);
    ClearDrawLog();
  }
  // Runs even when an ASSERT has left the test early, so recording does not stay on for tests
  // outside this fixture.
  void TearDown() override {
    EnableDrawLog(false);
    ClearDrawLog();
  }
};

// A memory DC made from a window's DC logs under that window, with the
// arguments of each call and the state that shapes it.
TEST_F(GdiDrawLog, OffScreenPaintingShowsInTheWindowsLog) {
  // The window handle is the key of the log: DrawLog(item) below must return records made through
  // either DC.
  const HWND item = 42;
  WindowDc window(item, 240, 24);
  HDC mem = CreateCompatibleDC(window.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(window.dc, 240, 24);
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 128));
  RECT client{0, 0, 240, 24};
  FillRect(mem, &client, brush);
  // A single opaque pixel is enough, as the test looks at the icon's handle in the record and not
  // at its image.
  uint32_t px = 0xFF000000u;
  HICON icon = CreateIconFromPixels(1, 1, &px);
  DrawIconEx(mem, 3, 4, icon, 0, 0, 0, 0, DI_NORMAL);
  HFONT font = MakeFont(14, true, false, true);
  HGDIOBJ oldFont = SelectObject(mem, font);
  // Mode, colour and font are not arguments of DrawTextW, so they must be set before it for its
  // record to show them.
  SetBkMode(mem, TRANSPARENT);
  SetTextColor(mem, RGB(250, 0, 0));
  RECT text{25, 0, 240, 24};
  DrawTextW(mem, u"in 5 kB", -1, &text, DT_VCENTER);
  BitBlt(window.dc, 0, 0, 240, 24, mem, 0, 0, SRCCOPY);

  std::vector<DrawRecord> log = DrawLog(item);
  // Only the four drawing calls count; creating, selecting and setting colours add no record.
  // ASSERT stops here on another size, because the indexes below would run past the end.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].call, "FillRect");
  EXPECT_EQ(log[0].rect.right, 240);
  EXPECT_EQ(log[0].color, RGB(0, 0, 128));
  // The record names the DC really drawn on, although it is filed under the window.
  EXPECT_EQ(log[0].dc, mem);
  EXPECT_EQ(log[1].call, "DrawIconEx");
  EXPECT_EQ(log[1].pos.x, 3);
  EXPECT_EQ(log[1].pos.y, 4);
  EXPECT_EQ(log[1].icon, icon);
  EXPECT_EQ(log[1].flags, static_cast<UINT>(DI_NORMAL));
  EXPECT_EQ(log[2].call, "DrawTextW");
  EXPECT_EQ(log[2].text, u"in 5 kB");
  EXPECT_EQ(log[2].rect.left, 25);
  EXPECT_EQ(log[2].flags, static_cast<UINT>(DT_VCENTER));
  EXPECT_EQ(log[2].color, RGB(250, 0, 0));
  EXPECT_EQ(log[2].bkMode, TRANSPARENT);
  EXPECT_EQ(log[2].fontHeight, 14);
  EXPECT_EQ(log[2].fontWeight, FW_BOLD);
  EXPECT_EQ(log[2].fontItalic, 0);
  EXPECT_EQ(log[2].fontUnderline, 1);
  // The clip is the whole 240 x 24 bitmap, not the text rectangle that starts at 25.
  EXPECT_EQ(log[2].clip.right, 240);
  EXPECT_EQ(log[2].clip.bottom, 24);
  EXPECT_EQ(log[3].call, "BitBlt");
  EXPECT_EQ(log[3].dc, window.dc);
  // The copy is the one record here with two DCs: the window's as target and the memory DC as
  // source.
  EXPECT_EQ(log[3].source, mem);
  EXPECT_EQ(log[3].flags, SRCCOPY);
  for (const DrawRecord& r : log) EXPECT_EQ(r.window, item);

  // The bitmap must leave the DC before it can be deleted, so the old objects go back first.
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBitmap);
  DeleteDC(mem);
  DeleteObject(bitmap);
  DeleteObject(brush);
  DeleteObject(font);
  DestroyIcon(icon);
}

TEST_F(GdiDrawLog, ClipIsInTheDcsCoordinates) {
  // The DC's origin is (10, 40) on the surface and its clip there is 10, 40, 110, 60. Less the
  // origin, the record should hold 0, 0, 100, 20.
  WindowDc child(7, 240, 100, POINT{10, 40}, RECT{10, 40, 110, 60});
  // Smaller than the clip, so a record that stored the filled rectangle as its clip would fail.
  RECT r{0, 0, 5, 5};
  FillRect(child.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  std::vector<DrawRecord> log = DrawLog(7);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].clip.left, 0);
  EXPECT_EQ(log[0].clip.top, 0);
  EXPECT_EQ(log[0].clip.right, 100);
  EXPECT_EQ(log[0].clip.bottom, 20);
}

TEST_F(GdiDrawLog, NothingIsRecordedWhenOffOrWithoutOwner) {
  // Handle 0 stands for no owning window.
  WindowDc owned(5, 10, 10), unowned(0, 10, 10);
  RECT r{0, 0, 5, 5};
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  FillRect(unowned.dc, &r, black);
  // Made from no DC, this one has no window to inherit either.
  HDC mem = CreateCompatibleDC(0);
  FillRect(mem, &r, black);
  DeleteDC(mem);
  EXPECT_TRUE(DrawLog(0).empty());
  // A call made while recording is off is dropped, not kept for later: after switching on again
  // just the one new fill is found.
  EnableDrawLog(false);
  FillRect(owned.dc, &r, black);
  EXPECT_TRUE(DrawLog(5).empty());
  EnableDrawLog(true);
  FillRect(owned.dc, &r, black);
  EXPECT_EQ(DrawLog(5).size(), 1u);
  ClearDrawLog(5);
  EXPECT_TRUE(DrawLog(5).empty());
}

TEST_F(GdiDrawLog, LogIsBounded) {
  WindowDc owned(9, 2, 2);
  // The colour carries the call's number. Of 10005 calls the log keeps 10000, so numbers 0 to 4 go
  // and 5 becomes the first.
  for (int i = 0; i < 10005; ++i) {
    SetPixel(owned.dc, 0, 0, static_cast<COLORREF>(i));
  }
  std::vector<DrawRecord> log = DrawLog(9);
  ASSERT_EQ(log.size(), 10000u);
  EXPECT_EQ(log.front().color, 5u) << "the oldest go, in order";
  EXPECT_EQ(log.back().color, 10004u) << "the newest are kept";
  // Cleared after wrapping round, the log starts afresh in order.
  ClearDrawLog(9);
  for (int i = 0; i < 3; ++i) SetPixel(owned.dc, 0, 0, static_cast<COLORREF>(100 + i));
  log = DrawLog(9);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].color, 100u);
  EXPECT_EQ(log[2].color, 102u);
}

// Copying into a vector that held longer logs: only the current records,
// with their own texts (nothing left of the earlier ones).
TEST_F(GdiDrawLog, CopyReusesTheTargetAndKeepsOnlyTheCurrentRecords) {
  WindowDc owned(7, 40, 40);
  RECT r{0, 0, 40, 40};
  // The same vector takes all three copies, so each copy finds records of the one before in it.
  std::vector<DrawRecord> out;
  DrawTextW(owned.dc, u"a long text that does not fit in place", -1, &r, 0);
  DrawTextW(owned.dc, u"second", -1, &r, 0);
  CopyDrawLog(7, &out);
  ASSERT_EQ(out.size(), 2u);
  ClearDrawLog(7);
  // This record lands where the long text stood, so a copy that failed to shorten the old text
  // would show.
  DrawTextW(owned.dc, u"x", -1, &r, 0);
  CopyDrawLog(7, &out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].text, u"x");
  EXPECT_EQ(out[0].call, "DrawTextW");
  ClearDrawLog(8);  // a window that never drew
  // No records must also empty the target, which still holds "x" from the copy before.
  CopyDrawLog(8, &out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
