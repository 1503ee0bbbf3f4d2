// The Today host's colours against the item's requests: the item draws its
// "System" text in the host's text colour on the host's highlight when it
// is selected, and on the watermark when it is not, so both pairs must read
// (a contrast ratio of at least 4.5, the usual bar for body text).
#include <gtest/gtest.h>

#include <cmath>

#include "host/common/today_screen.h"

namespace {

double Channel(unsigned value) {
  double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(COLORREF c) {
  return 0.2126 * Channel(c & 0xFF) + 0.7152 * Channel((c >> 8) & 0xFF) + 0.0722 * Channel((c >> 16) & 0xFF);
}

double Contrast(COLORREF a, COLORREF b) {
  double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(HostColours, TheItemsTextReadsOnWhatItIsDrawnOn) {
  struct { const char* name; COLORREF text, background; } cases[] = {
      {"selected: text colour on the highlight", today::kTextColor, today::kHighlightColor},
      {"unselected: text colour on the watermark", today::kTextColor, today::kWatermarkColor},
      {"title bar", today::kHighlightTextColor, today::kTitleBarColor},
  };
  for (const auto& c : cases) EXPECT_GE(Contrast(c.text, c.background), 4.5) << c.name;
}

// The selection shows: the highlight stands apart from the watermark.
TEST(HostColours, TheSelectionIsSeen) {
  EXPECT_GE(Contrast(today::kHighlightColor, today::kWatermarkColor), 1.2);
}

}  // namespace
