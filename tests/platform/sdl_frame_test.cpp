// The display-free half of the SDL screen: nearest-neighbour zoom, window to
// screen coordinates, the keys passed on, and the replay parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../platform/window/sdl_frame.h"
#include "../../platform/gdi/surface.h"
#include "ce/user.h"

namespace {

using ce::sdl::ParseReplay;
using ce::sdl::ReplayStep;
using ce::sdl::StepKind;

// Four different opaque pixels, so a swapped row or column shows up in the comparison.
ce::gdi::Surface TwoByTwo() {
  ce::gdi::Surface s;
  s.Resize(2, 2);
  s.pixels = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
  return s;
}

TEST(SdlScale, EachPixelBecomesAZoomBlock) {
  ce::gdi::Surface src = TwoByTwo();
  std::vector<uint32_t> dst(6 * 6, 0);
  // The last argument is the row pitch in bytes, 6 pixels of 4 bytes each. Target pixel (4, 1)
  // then comes from source pixel (4 / 3, 1 / 3) = (1, 0), the second one.
  ce::sdl::ScaleNearest(src, 3, dst.data(), 6, 6, 6 * 4);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(dst[size_t(y * 6 + x)], src.pixels[size_t((y / 3) * 2 + x / 3)]) << x << "," << y;
}

TEST(SdlScale, LargerTargetIsBlackBesideTheImageAndRowPitchIsKept) {
  ce::gdi::Surface src = TwoByTwo();
  // 5 x 3 target with a pitch of 8 pixels: the padding stays untouched.
  std::vector<uint32_t> dst(8 * 3, 0x12345678u);
  ce::sdl::ScaleNearest(src, 1, dst.data(), 5, 3, 8 * 4);
  EXPECT_EQ(dst[0], 0xFF000001u);
  EXPECT_EQ(dst[1], 0xFF000002u);
  // Past the two image columns the row is filled with opaque black up to the target width of 5.
  EXPECT_EQ(dst[2], 0xFF000000u);
  EXPECT_EQ(dst[4], 0xFF000000u);
  EXPECT_EQ(dst[5], 0x12345678u);  // beyond the row's width
  // The second row starts at index 8, not 5: rows are stepped by the pitch and not by the width.
  EXPECT_EQ(dst[8], 0xFF000003u);
  EXPECT_EQ(dst[16], 0xFF000000u);  // the third row lies below the image
}

TEST(SdlScale, SmallerTargetIsCutNotOverrun) {
  ce::gdi::Surface src = TwoByTwo();
  // The tenth element lies behind the 3 by 3 target and serves as a guard against writing too far.
  std::vector<uint32_t> dst(3 * 3 + 1, 0x12345678u);
  // At zoom 2 the image would be 4 by 4, so its last column and row are cut. Index 2 is x = 2,
  // which maps to source column 1, and index 8 is (2, 2), the fourth source pixel.
  ce::sdl::ScaleNearest(src, 2, dst.data(), 3, 3, 3 * 4);
  EXPECT_EQ(dst[2], 0xFF000002u);
  EXPECT_EQ(dst[8], 0xFF000004u);
  EXPECT_EQ(dst[9], 0x12345678u);  // one past the target
}

TEST(SdlCoordinates, WindowPointsDivideByTheZoom) {
  // The zoom divides with truncation: 479 / 2 = 239 is the last column and 480 / 2 = 240 is
  // outside. -1 / 2 would give 0 in C++, so a point left of the window has to be recognised by its
  // sign and not by the quotient.
  struct Case {
    int wx, wy, zoom;
    bool clamp, inside;
    LONG x, y;
  } cases[] = {
      {0, 0, 2, false, true, 0, 0},
      {479, 639, 2, false, true, 239, 319},
      {241, 81, 2, false, true, 120, 40},
      {480, 10, 2, false, false, 0, 0},    // right of the screen: no tap
      {-1, 10, 2, false, false, 0, 0},     // left of it, not on pixel 0
      {-1, 10, 2, true, true, 0, 5},       // a drag leaving it is held at the edge
      {900, 2000, 2, true, true, 239, 319},
      {100, 100, 0, false, true, 100, 100},  // a zoom below 1 counts as 1
  };
  for (const Case& c : cases) {
    POINT p{-7, -7};
    bool inside = ce::sdl::WindowToScreen(c.wx, c.wy, c.zoom, 240, 320, c.clamp, &p);
    EXPECT_EQ(inside, c.inside) << c.wx << "," << c.wy;
    // A point outside has no expected coordinates, so p is compared just for the accepted ones.
    if (inside) {
      EXPECT_EQ(p.x, c.x) << c.wx << "," << c.wy;
      EXPECT_EQ(p.y, c.y) << c.wx << "," << c.wy;
    }
  }
}

TEST(SdlKeys, NavigationKeysPassTextKeysDoNot) {
  struct Case {
    const char* name;
    UINT vk;
  } cases[] = {{"up", VK_UP},       {"down", VK_DOWN},     {"left", VK_LEFT},   {"right", VK_RIGHT},
               {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"tab", VK_TAB},    {"backspace", VK_BACK},
               {"delete", VK_DELETE}, {"shift", VK_SHIFT},  {"f1", 0x70},       {"f2", 0x71},
               {"f4", VK_F4}};
  // Goes by way of the key name, as the replay parser's key action takes the same names; this ties
  // the two tables together.
  for (const Case& c : cases) EXPECT_EQ(ce::sdl::VirtualKeyOf(ce::sdl::SdlKeyNamed(c.name)), c.vk) << c.name;
  // Letters, digits and space arrive as typed text only, so they never come twice.
  for (int key : {'a', 'z', '0', ' '}) EXPECT_EQ(ce::sdl::VirtualKeyOf(key), 0u) << key;
  // Space is text and not a navigation key, so its name is unknown here and gives 0.
  EXPECT_EQ(ce::sdl::SdlKeyNamed("space"), 0);
}

TEST(SdlReplay, ParsesEveryAction) {
  std::vector<ReplayStep> steps;
  std::string error;
  // Nine lines give seven steps: the comment and the blank line yield none. The input also mixes
  // in a CRLF ending, leading blanks and two steps at time 150, since equal times are allowed.
  ASSERT_TRUE(ParseReplay("# taps\n"
                          "100 down 120 40\r\n"
                          "\n"
                          "  150 up 120 40\n"
                          "150 move 0 319\n"
                          "200 key enter\n"
                          "300 text hello world \n"
                          "400 snapshot /tmp/a b.png\n"
                          "500 close\n",
                          &steps, &error))
      << error;
  ASSERT_EQ(steps.size(), 7u);
  EXPECT_EQ(steps[0].kind, StepKind::Down);
  EXPECT_EQ(steps[0].atMs, 100u);
  EXPECT_EQ(steps[0].x, 120);
  EXPECT_EQ(steps[0].y, 40);
  EXPECT_EQ(steps[1].kind, StepKind::Up);
  EXPECT_EQ(steps[2].kind, StepKind::Move);
  EXPECT_EQ(steps[2].y, 319);
  EXPECT_EQ(steps[3].kind, StepKind::Key);
  EXPECT_EQ(ce::sdl::VirtualKeyOf(steps[3].key), UINT(VK_RETURN));
  EXPECT_EQ(steps[4].kind, StepKind::Text);
  // The text runs to the end of the line, so its trailing blank is kept as typed input.
  EXPECT_EQ(steps[4].text, "hello world ");
  EXPECT_EQ(steps[5].kind, StepKind::Snapshot);
  // Blanks inside a path belong to it and need no quotes.
  EXPECT_EQ(steps[5].text, "/tmp/a b.png");
  EXPECT_EQ(steps[6].kind, StepKind::Close);
  EXPECT_EQ(steps[6].atMs, 500u);
}

TEST(SdlReplay, BadLinesAreNamed) {
  // The messages are compared word for word and name the line counted from 1, comments included.
  // 9999999999 is rejected because it does not fit in 32 bits, and the blanks after snapshot do
  // not count as a path.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"down 1 2\n", "line 1: expected a time in milliseconds, found \"down\""},
      {"-5 close\n", "line 1: expected a time in milliseconds, found \"-5\""},
      {"9999999999 close\n", "line 1: expected a time in milliseconds, found \"9999999999\""},
      {"10 close\n5 close\n", "line 2: time goes backwards"},
      {"10 down 1\n", "line 1: down needs two screen coordinates from 0 to 8191"},
      {"10 up -1 4\n", "line 1: up needs two screen coordinates from 0 to 8191"},
      {"10 move 1 99999\n", "line 1: move needs two screen coordinates from 0 to 8191"},
      {"10 key home\n", "line 1: unknown key \"home\""},
      {"10 text\n", "line 1: text needs a text"},
      {"10 snapshot   \n", "line 1: snapshot needs a path"},
      {"# fine\n10 jump\n", "line 2: unknown action \"jump\""},
      {"10 close now\n", "line 1: unexpected \"now\""},
      {"10 down 1 2 3\n", "line 1: unexpected \"3\""},
  };
  for (const Case& c : cases) {
    // Starts with one step in it, so the check for an empty list shows that a failed parse clears
    // the output. That includes steps already read, such as the first line of the case where time
    // goes backwards.
    std::vector<ReplayStep> steps(1);
    std::string error;
    EXPECT_FALSE(ParseReplay(c.text, &steps, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(steps.empty()) << c.text;
  }
}

}  // namespace

namespace {

TEST(SdlDrivers, OnlyDriversThatShowAWindowAreTried) {
  using ce::sdl::RealVideoDrivers;
  using V = std::vector<std::string>;
  const V all{"x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev"};  // SDL's spelling
  // A request filters and orders the drivers that can show a window; empty and repeated names are
  // dropped, and results keep the spelling of the available list. When nothing usable is left of
  // the request, the real drivers come back in their own order.
  struct Case {
    const char* requested;
    V want;
  };
  const Case cases[] = {
      {"", {"x11", "wayland", "KMSDRM"}},
      {"wayland", {"wayland"}},
      {"wayland,x11", {"wayland", "x11"}},
      {"offscreen", {"x11", "wayland", "KMSDRM"}},  // asked for, but shows nothing: the real ones
      {"OFFSCREEN", {"x11", "wayland", "KMSDRM"}},
      {"dummy,kmsdrm", {"KMSDRM"}},                // names match in either case
      {"cocoa", {"x11", "wayland", "KMSDRM"}},      // not in this SDL
      {"x11,,x11", {"x11"}},
  };
  for (const Case& c : cases) EXPECT_EQ(RealVideoDrivers(all, c.requested), c.want) << c.requested;
  // With no real driver available the fallback is empty too, and an offscreen one is not put in
  // its place.
  EXPECT_EQ(RealVideoDrivers(V{"offscreen", "dummy"}, ""), V{});
}

TEST(SdlZoom, TheLargestZoomThatFitsEightyPercentOfTheHeight) {
  // Screen size, display size and the expected zoom. The rows at heights 800 and 799 pin the
  // limit: 80% is 640 and 639.2, so a doubled height of 640 fits the first and not the second. In
  // the narrow case 2 * 240 = 480 exceeds the width of 300 although the height would allow far
  // more.
  struct Case {
    int sw, sh, dw, dh, zoom;
  };
  const Case cases[] = {
      {240, 320, 1920, 1080, 2},  // 640 <= 864 < 960
      {240, 320, 3840, 2160, 5},  // 1600 <= 1728 < 1920
      {240, 320, 800, 800, 2},    // 640 is exactly 80%
      {240, 320, 800, 799, 1},
      {480, 640, 1920, 1080, 1},
      {480, 640, 2560, 1600, 2},
      {240, 320, 300, 8000, 1},   // a narrow display: the width decides
      {240, 320, 20000, 20000, 8},  // never above the largest zoom
      {240, 320, 100, 100, 1},    // nothing fits: 1
      {240, 320, 0, 0, 1},        // unknown display
  };
  for (const Case& c : cases)
    EXPECT_EQ(ce::sdl::FitZoom(c.sw, c.sh, c.dw, c.dh), c.zoom) << c.sw << "x" << c.sh << " on " << c.dw << "x" << c.dh;
}

}  // namespace
