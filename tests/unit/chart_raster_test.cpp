// The chart's own drawing: UTF-8 read as the text's characters, rectangles
// covered by area and cut to their band, text placed and cut the same way,
// a chart drawn band by band the same as drawn whole, the day limit in the
// panel of its kind, and an SVG that holds any currency as XML text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/chart/chart_layout.h"
#include "host/chart/raster.h"
#include "host/chart/svg.h"

namespace cli {
namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr Rgb kBlack{0, 0, 0}, kWhite{1, 1, 1};

std::string Money(int64_t cents) { return std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) + "0"; }

TEST(ChartText, Utf8AsCodePoints) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<char32_t> points;
  } cases[] = {
      {"ASCII", "MB 0", {'M', 'B', ' ', '0'}},
      {"two, three and four bytes", "z\xc5\x82\xe2\x82\xac\xf0\x9f\x93\xb6", {'z', 0x142, 0x20AC, 0x1F4F6}},
      {"a cut sequence at the end", "a\xe2\x82", {'a', 0xFFFD, 0xFFFD}},
      {"a stray continuation byte", "\x80x", {0xFFFD, 'x'}},
      {"an overlong slash", "\xc0\xaf", {0xFFFD, 0xFFFD}},
      {"a surrogate", "\xed\xa0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"past U+10FFFF", "\xf4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"a lead byte then ASCII", "\xc5" "A", {0xFFFD, 'A'}},
      {"0xFF", "\xff", {0xFFFD}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CodePoints(c.text), c.points) << c.what;
}

// A band's pixel (x, band row y) as 0xRRGGBB.
uint32_t Pixel(RasterBand& band, int x, int y) {
  const uint8_t* p = band.Row(y) + x * 3;
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

TEST(ChartRaster, RectanglesCoveredByAreaAndCutToTheBand) {
  struct Case {
    const char* what;
    int top;                     // the band's first row in the picture
    double x0, y0, x1, y1;       // black on white
    int x, y;                    // a band pixel
    uint32_t want;
  } cases[] = {
      {"inside", 0, 1, 1, 3, 3, 2, 2, 0x000000},
      {"outside, right of it", 0, 1, 1, 3, 3, 3, 2, 0xffffff},
      {"half a pixel wide", 0, 1.5, 0, 3, 4, 1, 1, 0x808080},
      {"a quarter: half by half", 0, 0.5, 0.5, 2, 2, 0, 0, 0xbfbfbf},
      {"corners given the other way", 0, 3, 3, 1, 1, 1, 1, 0x000000},
      {"a line on a half row", 0, 0, 1.5, 8, 2.5, 4, 1, 0x808080},
      {"the band below the picture's top", 4, 0, 3, 8, 5, 4, 0, 0x000000},
      {"above the band: nothing", 4, 0, 0, 8, 4, 4, 0, 0xffffff},
      {"cut at the band's bottom", 0, 0, 2, 8, 100, 5, 3, 0x000000},
      {"cut at the left edge", 0, -1e12, 0, 1, 4, 0, 0, 0x000000},
      {"not a number: nothing", 0, 0, 0, 1.0 / 0.0, 4, 0, 0, 0xffffff},
  };
  for (const Case& c : cases) {
    RasterBand band(8, 4, nullptr);
    band.MoveTo(c.top);
    band.Fill(0, c.top, 8, c.top + 4, kWhite);
    band.Fill(c.x0, c.y0, c.x1, c.y1, kBlack);
    EXPECT_EQ(Pixel(band, c.x, c.y), c.want) << c.what;
  }
}

// The columns holding any ink, first and one past the last; {0, 0} for none.
std::pair<int, int> Inked(RasterBand& band, int width) {
  int first = width, last = 0;
  for (int y = 0; y < band.Rows(); ++y)
    for (int x = 0; x < width; ++x)
      if (Pixel(band, x, y) != 0xffffff) first = std::min(first, x), last = std::max(last, x + 1);
  return first < last ? std::make_pair(first, last) : std::make_pair(0, 0);
}

TEST(ChartRaster, TextPlacedAtItsBaselineOrEnd) {
  if (access(kFont, R_OK) != 0) GTEST_SKIP() << "no " << kFont << " (fonts-dejavu-core)";
  Glyphs glyphs;
  std::string error;
  ASSERT_TRUE(glyphs.Open(kFont, &error)) << error;
  const int width = glyphs.Width(CodePoints("70.4 MB"), 12);
  ASSERT_GT(width, 30);
  struct Case {
    const char* what;
    int top;
    double x, y;
    bool right;
    std::pair<int, int> columns;  // {0, 0}: nothing drawn in the band
    bool exact;                   // else: within the columns
  } cases[] = {
      {"from x", 0, 10, 20, false, {10, 10 + width}, false},
      {"ending at x", 0, 80, 20, true, {80 - width, 80}, false},
      {"its band above the text", 30, 10, 20, false, {0, 0}, true},
      {"its band far below", -200, 10, 20, false, {0, 0}, true},
      {"the band cuts through it", 15, 10, 20, false, {10, 10 + width}, false},
  };
  for (const Case& c : cases) {
    RasterBand band(100, 24, &glyphs);
    band.MoveTo(c.top);
    band.Fill(0, c.top, 100, c.top + 24, kWhite);
    band.Text(c.x, c.y, "70.4 MB", 12, kBlack, c.right);
    auto [first, last] = Inked(band, 100);
    if (c.exact) {
      EXPECT_EQ(std::make_pair(first, last), c.columns) << c.what;
    } else {
      EXPECT_GE(first, c.columns.first - 1) << c.what;
      EXPECT_LE(last, c.columns.second + 1) << c.what;
      EXPECT_GT(last - first, width / 2) << c.what;
    }
  }
  // Bad UTF-8 draws the replacement character's glyph, not nothing.
  EXPECT_GT(glyphs.Width(CodePoints("\xff"), 12), 0);
}

TEST(ChartRaster, AFontThatCannotBeReadIsNamed) {
  const std::string notFont = std::string(getenv("NORVANE_SOURCE_DIR") ? getenv("NORVANE_SOURCE_DIR") : ".") +
                              "/host/chart/canvas.h";
  for (const std::string& path : {std::string("/nonexistent/DejaVuSans.ttf"), notFont}) {
    Glyphs glyphs;
    std::string error;
    EXPECT_FALSE(glyphs.Open(path, &error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("fonts-dejavu-core"), std::string::npos) << error;
    // Drawing text without a face draws nothing and does not fail.
    RasterBand band(40, 20, &glyphs);
    band.Fill(0, 0, 40, 20, kWhite);
    band.Text(2, 15, "0", 12, kBlack, false);
    EXPECT_EQ(Inked(band, 40), std::make_pair(0, 0)) << path;
  }
}

ChartData ThirtyDays(uint64_t dayLimit, const char* per) {
  ChartData d;
  for (int i = 0; i < 30; ++i) {
    ChartDay day;
    day.label = i % 3 == 2 ? "02-" + std::to_string(10 + i % 19) : "";
    day.inKB = (i * 7919) % 60000, day.outKB = (i * 104729) % 9000, day.cents = (i * 31) % 140;
    d.days.push_back(day);
  }
  d.currency = "EUR", d.range = "2026-02-01 to 2026-03-02", d.dayLimit = dayLimit, d.per = per;
  return d;
}

TEST(ChartRaster, BandByBandAsDrawnWhole) {
  if (access(kFont, R_OK) != 0) GTEST_SKIP() << "no " << kFont << " (fonts-dejavu-core)";
  Glyphs glyphs;
  std::string error;
  ASSERT_TRUE(glyphs.Open(kFont, &error)) << error;
  const ChartData data = ThirtyDays(80, "day");
  RasterBand whole(kChartWidth, kChartHeight, &glyphs);
  DrawChartOn(whole, data, Money);
  for (int rows : {96, 7, 1}) {  // the titles and labels cross 96's and 7's bands
    RasterBand band(kChartWidth, rows, &glyphs);
    for (int top = 0; top < kChartHeight; top += rows) {
      band.MoveTo(top);
      DrawChartOn(band, data, Money);
      for (int y = 0; y < rows && top + y < kChartHeight; ++y)
        ASSERT_EQ(0, std::memcmp(band.Row(y), whole.Row(top + y), kChartWidth * 3)) << rows << " rows, row " << top + y;
    }
  }
}

// Records the rectangles drawn in one colour.
class Recorder : public Canvas {
 public:
  explicit Recorder(Rgb colour) : colour_(colour) {}
  void Fill(double x0, double y0, double x1, double y1, Rgb c) override {
    if (c.r == colour_.r && c.g == colour_.g && c.b == colour_.b) rects.push_back({x0, y0, x1, y1});
  }
  void Text(double, double, const std::string& text, int, Rgb, bool) override { texts.push_back(text); }
  struct Rect {
    double x0, y0, x1, y1;
  };
  std::vector<Rect> rects;
  std::vector<std::string> texts;

 private:
  Rgb colour_;
};

TEST(ChartLayout, DayLimitDashedInThePanelOfItsKind) {
  const Rgb red{0.85, 0.10, 0.10};
  struct Case {
    const char* what;
    uint64_t limit;
    const char* per;
    int top, bottom;  // the panel the dashes are in; 0, 0: none
  } cases[] = {
      {"a money limit", 80, "day", kCostTop, kCostBottom},
      {"a traffic limit", 100u << 20, "day", kTrafficTop, kTrafficBottom},
      {"no limit", 0, "day", 0, 0},
      {"hours: a day's limit does not compare", 80, "hour", 0, 0},
      {"months", 100u << 20, "month", 0, 0},
  };
  for (const Case& c : cases) {
    Recorder r(red);
    DrawChartOn(r, ThirtyDays(c.limit, c.per), Money);
    if (!c.top) {
      EXPECT_TRUE(r.rects.empty()) << c.what;
      continue;
    }
    // 6 on, 4 off across the panels' width: 70 dashes, 2 pixels thick.
    ASSERT_EQ(r.rects.size(), 70u) << c.what;
    for (size_t i = 0; i < r.rects.size(); ++i) {
      const auto& d = r.rects[i];
      EXPECT_DOUBLE_EQ(d.x0, kChartLeft + 10.0 * double(i)) << c.what;
      EXPECT_DOUBLE_EQ(d.x1 - d.x0, 6) << c.what;
      EXPECT_DOUBLE_EQ(d.y1 - d.y0, 2) << c.what;
      EXPECT_GT(d.y0, c.top) << c.what;
      EXPECT_LT(d.y1, c.bottom) << c.what;
    }
  }
}

TEST(ChartSvg, AnyCurrencyHeldAsXmlText) {
  struct Case {
    const char* what;
    std::string currency;
    const char* shown;  // in the cost panel's title
  } cases[] = {
      {"plain", "EUR", "Cost per day (EUR)"},
      {"markup", "<b>&\"", "Cost per day (&lt;b&gt;&amp;\")"},
      {"UTF-8", "z\xc5\x82", "Cost per day (z\xc5\x82)"},
      {"bad UTF-8", "\xff", "Cost per day (\xef\xbf\xbd)"},
      {"a control character", "a\x01", "Cost per day (a\xef\xbf\xbd)"},
  };
  for (const Case& c : cases) {
    ChartData d = ThirtyDays(0, "day");
    d.currency = c.currency;
    std::string out;
    SvgCanvas svg(kChartWidth, kChartHeight, &out);
    DrawChartOn(svg, d, Money);
    svg.Finish();
    EXPECT_EQ(out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u) << c.what;
    EXPECT_NE(out.find(c.shown), std::string::npos) << c.what << ": " << out.substr(0, 900);
    EXPECT_EQ(out.substr(out.size() - 7), "</svg>\n") << c.what;
    EXPECT_EQ(out.find('\x01'), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace cli
