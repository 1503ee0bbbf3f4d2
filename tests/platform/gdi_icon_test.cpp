// Icons: drawing with their transparency, the icon resource format, the
// choice and scaling of an image, and destruction.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/gdi_support.h"

using namespace ce::gdi;
using gdi_test::InkBounds;
using gdi_test::WindowDc;

namespace {

// Writes the lowest byte first, whatever the host's own order: 0xFF000010 becomes 10 00 00 FF.
void Put32(std::vector<BYTE>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<BYTE>(v >> (8 * i)));
}

// An icon resource with square images of the given sizes, each filled with
// 0xFF000000 | size (so a test can tell which image was taken).
std::vector<BYTE> IconResource(std::initializer_list<uint32_t> sizes) {
  // The layout is four letters, the image count, then for each image its width, height and pixels,
  // all as 32-bit values. The count is thus at byte 4, the first width at 8 and the first pixel at
  // 16.
  std::vector<BYTE> out = {'N', 'V', 'I', 'C'};
  Put32(&out, static_cast<uint32_t>(sizes.size()));
  for (uint32_t s : sizes) {
    Put32(&out, s);
    Put32(&out, s);
    for (uint32_t i = 0; i < s * s; ++i) Put32(&out, 0xFF000000u | s);
  }
  return out;
}

TEST(GdiIcon, DiNormalKeepsWhatIsUnderTransparentPixels) {
  // A green ground makes it visible whether a pixel was replaced, mixed or left alone.
  WindowDc w(0, 10, 10, 0xFF00FA00u);
  // 2 x 2: opaque red, transparent, half-transparent blue, opaque blue.
  uint32_t px[] = {0xFFFA0000u, 0x00FFFFFFu, 0x800000FFu, 0xFF0000FAu};
  HICON icon = CreateIconFromPixels(2, 2, px);
  ASSERT_NE(icon, 0u);
  EXPECT_TRUE(DrawIconEx(w.dc, 3, 4, icon, 0, 0, 0, 0, DI_NORMAL));
  // Icon pixel (x, y) lands on (3 + x, 4 + y), as a size of 0 draws the icon at its own size.
  EXPECT_EQ(w.At(3, 4), 0xFFFA0000u);
  EXPECT_EQ(w.At(4, 4), 0xFF00FA00u) << "transparent: the green below stays";
  // Alpha 0x80 is about half, so blue comes to at least about 0x80 and the green below to about
  // 0x7D. The loose bounds leave the exact rounding open.
  uint32_t mixed = w.At(3, 5);
  EXPECT_GT(mixed & 0xFF, 0x60u);
  EXPECT_GT((mixed >> 8) & 0xFF, 0x60u) << "half and half";
  EXPECT_EQ(w.At(4, 5), 0xFF0000FAu);
  // Just left of the icon nothing may change.
  EXPECT_EQ(w.At(2, 4), 0xFF00FA00u);
  // Drawn at twice its size, nearest neighbour.
  EXPECT_TRUE(DrawIconEx(w.dc, 0, 0, icon, 4, 4, 0, 0, DI_NORMAL));
  // Each icon pixel now covers 2 x 2, so (1, 1) still shows the first pixel and (3, 3) the last.
  EXPECT_EQ(w.At(1, 1), 0xFFFA0000u);
  EXPECT_EQ(w.At(3, 3), 0xFF0000FAu);
  EXPECT_FALSE(DrawIconEx(w.dc, 0, 0, icon, 0, 0, 0, 0, 0)) << "no DI_IMAGE nor DI_MASK";
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DrawIconEx(w.dc, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL));
}

TEST(GdiIcon, IconIsClippedToTheDc) {
  // The clip is half the surface each way, so the icon, which would run past both, must stop at 5.
  WindowDc w(0, 10, 10, POINT{0, 0}, RECT{0, 0, 5, 5});
  std::vector<uint32_t> px(16 * 16, 0xFF000000u);
  HICON icon = CreateIconFromPixels(16, 16, px.data());
  DrawIconEx(w.dc, 2, 2, icon, 0, 0, 0, 0, DI_NORMAL);
  RECT ink = InkBounds(w.surface);
  EXPECT_EQ(ink.left, 2);
  EXPECT_EQ(ink.right, 5);
  EXPECT_EQ(ink.bottom, 5);
  DestroyIcon(icon);
}

TEST(GdiIcon, ResourceImageClosestToTheSizeIsTaken) {
  std::vector<BYTE> res = IconResource({16, 32});
  // Here w is the expected side and from the side of the image it was taken from. For 20 the
  // distances are 4 to 16 and 12 to 32, so 16 wins; for 24 both are 8. The last row shows that one
  // zero does not cancel the other side.
  struct Case { int cx, cy; LONG w; uint32_t from; } cases[] = {
      {16, 16, 16, 16}, {32, 32, 32, 32}, {24, 24, 24, 32},  // a tie takes the larger
      {20, 20, 20, 16}, {48, 48, 48, 32}, {0, 0, 16, 16},    // 0: the first image, own size
      {32, 0, 32, 32}};
  for (auto& c : cases) {
    HICON icon = CreateIconFromResourceEx(res.data(), static_cast<DWORD>(res.size()), TRUE,
                                          0x30000, c.cx, c.cy, 0);
    ASSERT_NE(icon, 0u) << c.cx;
    SIZE size{};
    ASSERT_TRUE(GetIconSize(icon, &size));
    EXPECT_EQ(size.cx, c.w) << c.cx;
    EXPECT_EQ(size.cy, c.w) << c.cx;
    // One pixel is enough, because each image has a single colour that scaling does not change.
    WindowDc w(0, 1, 1);
    DrawIconEx(w.dc, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL);
    EXPECT_EQ(w.At(0, 0), 0xFF000000u | c.from) << c.cx;
    DestroyIcon(icon);
  }
}

TEST(GdiIcon, MalformedResourcesGiveNoIcon) {
  // One 2 x 2 image: 16 bytes up to the pixels and 16 bytes of pixels, 32 in all.
  std::vector<BYTE> good = IconResource({2});
  // Returns a copy with the four bytes at the given offset replaced, in the host's byte order,
  // which equals that of Put32 on a little-endian host.
  auto with = [&](size_t at, uint32_t v) {
    std::vector<BYTE> r = good;
    std::memcpy(&r[at], &v, 4);
    return r;
  };
  // Lacks only the last byte of the last pixel.
  std::vector<BYTE> shortData(good.begin(), good.end() - 1);
  std::vector<BYTE> badMagic = good;
  badMagic[0] = 'X';
  // The huge width is chosen to overflow: 0x40000000 * 2 * 4 is 2 to the 33rd, which is 0 in 32
  // bits, so a size check done in 32 bits would let it pass.
  struct Case { const char* name; std::vector<BYTE> data; } cases[] = {
      {"short", shortData},
      {"magic", badMagic},
      {"no images", with(4, 0)},
      {"more images than data", with(4, 2)},
      {"huge count", with(4, 0xFFFFFFFFu)},
      {"zero width", with(8, 0)},
      {"huge width", with(8, 0x40000000u)},
      {"header only", std::vector<BYTE>(good.begin(), good.begin() + 8)},
      {"empty", {}},
  };
  // A refused resource must not leave a half-made icon in the count.
  size_t before = LiveObjectCount();
  for (auto& c : cases) {
    EXPECT_EQ(CreateIconFromResourceEx(c.data.data(), static_cast<DWORD>(c.data.size()), TRUE,
                                       0x30000, 16, 16, 0),
              0u)
        << c.name;
  }
  EXPECT_EQ(LiveObjectCount(), before);
  EXPECT_EQ(CreateIconFromPixels(0, 4, nullptr), 0u);
}

TEST(GdiIcon, LoadImageWithoutSuchResourceAnswersNull) {
  size_t before = LiveObjectCount();
  EXPECT_EQ(LoadImageW(0, MAKEINTRESOURCEW(9999), IMAGE_ICON, 16, 16, 0), 0u);
  // Number 128 does exist as an icon, as the next test shows, so here it is the type that does not
  // match.
  EXPECT_EQ(LoadImageW(0, MAKEINTRESOURCEW(128), IMAGE_BITMAP, 16, 16, 0), 0u);
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(GdiIcon, LoadImageFindsTheModulesIconResource) {
  // The item's resources are linked into every test program (module 0).
  HICON icon = HICON(LoadImageW(0, MAKEINTRESOURCEW(128), IMAGE_ICON, 32, 32, 0));
  // ASSERT, since the size can only be asked of a real icon.
  ASSERT_NE(icon, 0u);
  SIZE size{};
  ASSERT_TRUE(GetIconSize(icon, &size));
  EXPECT_EQ(size.cx, 32);
  EXPECT_EQ(size.cy, 32);
  EXPECT_TRUE(DestroyIcon(icon));
}

}  // namespace
