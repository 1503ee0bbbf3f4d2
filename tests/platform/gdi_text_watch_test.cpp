// The watched window's text: the last DrawTextW on a DC the window owns
// (its memory DCs included), kept with the draw log off, and nothing from
// other windows.
#include <gtest/gtest.h>

#include "ce/text_watch.h"
#include "support/gdi_support.h"

using namespace ce::gdi;
using gdi_test::WindowDc;

namespace {

class GdiTextWatch : public ::testing::Test {
 protected:
  void SetUp() override { EnableDrawLog(false); }
  void TearDown() override { WatchWindowText(0); }
};

TEST_F(GdiTextWatch, KeepsTheLastTextOfTheWatchedWindowOnly) {
  WindowDc item(42, 240, 24);
  WindowDc other(43, 240, 24);
  HDC mem = CreateCompatibleDC(item.dc);
  RECT r{0, 0, 240, 24};
  std::u16string text = u"left over";
  WatchWindowText(42);
  EXPECT_FALSE(TakeWatchedText(&text)) << "nothing drawn yet";
  EXPECT_TRUE(text.empty());

  DrawTextW(mem, u"first", -1, &r, 0);
  DrawTextW(mem, u"DAY 0.00 (00h:00m:00s)", 8, &r, 0);  // a count shorter than the text
  DrawTextW(other.dc, u"not the item's", -1, &r, 0);
  ASSERT_TRUE(TakeWatchedText(&text));
  EXPECT_EQ(text, u"DAY 0.00");
  EXPECT_FALSE(TakeWatchedText(&text)) << "taken once";

  DrawTextW(item.dc, u"", 0, &r, 0);  // an empty text is a text
  EXPECT_TRUE(TakeWatchedText(&text));
  EXPECT_TRUE(text.empty());

  WatchWindowText(0);
  DrawTextW(item.dc, u"unwatched", -1, &r, 0);
  EXPECT_FALSE(TakeWatchedText(&text));
  EXPECT_TRUE(DrawLog(42).empty()) << "the watch keeps no draw log";
  DeleteDC(mem);
}

}  // namespace
