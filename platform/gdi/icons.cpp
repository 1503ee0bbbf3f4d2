// Icons: made from pixels or from icon resources (the image closest to the
// asked size, scaled nearest-neighbour), drawn with their alpha, destroyed.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ce/gdi_debug.h"
#include "gdi/draw_log.h"
#include "gdi/icon_resource.h"
#include "gdi/raster.h"

using namespace ce::gdi;
using namespace ce::gdi::detail;

namespace ce::gdi::detail {
namespace {

// Builds the value one byte at a time, so the data may be unaligned and the host of either byte
// order: bytes 44 33 22 11 (hex) give 0x11223344. Each byte is widened before its shift so that a
// top byte of 0x80 or more does not overflow a signed int. The caller checks that four bytes are
// there.
uint32_t ReadLe32(const BYTE* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

bool ParseIconResource(const BYTE* data, size_t size, std::vector<IconImage>* images) {
  images->clear();
  if (!data || size < 8 || std::memcmp(data, "NVIC", 4) != 0) return false;
  uint32_t count = ReadLe32(data + 4);
  if (count == 0 || count > kMaxIconImages) return false;
  // `at` never passes `size`, because every step forward is checked against the bytes left first.
  // That keeps the unsigned `size - at` from wrapping. The smallest data accepted is 20 bytes: 8
  // of header, 8 of sides and one pixel.
  size_t at = 8;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < 8) return false;
    uint32_t w = ReadLe32(data + at), h = ReadLe32(data + at + 4);
    at += 8;
    if (w == 0 || h == 0 || w > kMaxIconSide || h > kMaxIconSide) return false;
    uint64_t bytes = uint64_t{w} * h * 4;
    // Tested before the resize, so a header that promises more pixels than the data holds costs no
    // allocation. The side limits cap one image at 1024 * 1024 * 4 bytes.
    if (bytes > size - at) return false;
    IconImage image;
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.pixels.resize(static_cast<size_t>(w) * h);
    for (size_t p = 0; p < image.pixels.size(); ++p) image.pixels[p] = ReadLe32(data + at + p * 4);
    at += static_cast<size_t>(bytes);
    images->push_back(std::move(image));
  }
  return true;
}

// The result points into `images` and is valid only while that vector is unchanged; it is null
// only for an empty vector. Asked for 32 x 32 with 16 x 16 and 48 x 48 on offer, both are 32 away
// and the 48 x 48 image wins on area. If the areas tie too, the earlier image stays.
const IconImage* ChooseIconImage(const std::vector<IconImage>& images, int cx, int cy) {
  if (images.empty()) return nullptr;
  if (cx == 0 && cy == 0) return &images.front();
  if (cx == 0) cx = cy;
  if (cy == 0) cy = cx;
  const IconImage* best = nullptr;
  int64_t bestDistance = 0;
  for (const IconImage& image : images) {
    int64_t d = std::abs(int64_t{image.width} - cx) + std::abs(int64_t{image.height} - cy);
    // On a tie the larger image wins: scaling down loses less than scaling up.
    if (!best || d < bestDistance ||
        (d == bestDistance && int64_t{image.width} * image.height > int64_t{best->width} * best->height)) {
      best = &image;
      bestDistance = d;
    }
  }
  return best;
}

// Output column x reads source column x * w / cx, rounded down: 2 columns stretched to 4 read 0,
// 0, 1, 1, and 4 shrunk to 2 read 0, 2. As x stays below cx, the index stays below w. `pixels`
// must hold w * h entries.
std::vector<uint32_t> ScaleNearest(const std::vector<uint32_t>& pixels, int w, int h, int cx, int cy) {
  if (cx == w && cy == h) return pixels;
  std::vector<uint32_t> out(static_cast<size_t>(cx) * static_cast<size_t>(cy));
  for (int y = 0; y < cy; ++y) {
    size_t sy = static_cast<size_t>(int64_t{y} * h / cy);
    for (int x = 0; x < cx; ++x) {
      size_t sx = static_cast<size_t>(int64_t{x} * w / cx);
      out[static_cast<size_t>(y) * static_cast<size_t>(cx) + static_cast<size_t>(x)] =
          pixels[sy * static_cast<size_t>(w) + sx];
    }
  }
  return out;
}

// `pixels` must hold width * height entries, since DrawIconEx indexes them by those sides without
// a check.
HICON MakeIcon(int width, int height, std::vector<uint32_t> pixels, UINT resourceId) {
  IconObject icon;
  icon.width = width;
  icon.height = height;
  icon.pixels = std::move(pixels);
  icon.resourceId = resourceId;
  Object o;
  o.body = std::move(icon);
  return Insert(std::move(o));
}

HICON IconFromResourceData(const BYTE* data, size_t size, int cx, int cy, UINT resourceId) {
  if (cx < 0 || cy < 0 || cx > static_cast<int>(kMaxIconSide) || cy > static_cast<int>(kMaxIconSide)) {
    return 0;
  }
  std::vector<IconImage> images;
  if (!ParseIconResource(data, size, &images)) return 0;
  // Not null here: a successful parse leaves at least one image.
  const IconImage* image = ChooseIconImage(images, cx, cy);
  // Applies the same zero rules as ChooseIconImage, which returns the image but not the size it
  // settled on. 0 x 32 becomes 32 x 32; 0 x 0 keeps the image's own size.
  if (cx == 0 && cy == 0) {
    cx = image->width;
    cy = image->height;
  } else if (cx == 0) {
    cx = cy;
  } else if (cy == 0) {
    cy = cx;
  }
  return MakeIcon(cx, cy, ScaleNearest(image->pixels, image->width, image->height, cx, cy), resourceId);
}

}  // namespace ce::gdi::detail

namespace ce::gdi {

// Copies width * height pixels from `argb`, so the caller may free them afterwards. The icon gets
// resource id 0.
HICON CreateIconFromPixels(int width, int height, const uint32_t* argb) {
  if (!argb || width <= 0 || height <= 0 || width > static_cast<int>(kMaxIconSide) ||
      height > static_cast<int>(kMaxIconSide)) {
    return 0;
  }
  auto lock = Lock();
  return MakeIcon(width, height,
                  std::vector<uint32_t>(argb, argb + static_cast<size_t>(width) * static_cast<size_t>(height)),
                  0);
}

bool GetIconSize(HICON icon, SIZE* size) {
  auto lock = Lock();
  const IconObject* i = FindAs<IconObject>(icon);
  if (!i || !size) return false;
  *size = SIZE{i->width, i->height};
  return true;
}

}  // namespace ce::gdi

HICON CreateIconFromResourceEx(const BYTE* data, DWORD size, BOOL icon, DWORD /*version*/, int cx,
                               int cy, UINT /*flags*/) {
  if (!icon) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto lock = Lock();
  HICON h = IconFromResourceData(data, size, cx, cy, 0);
  // IconFromResourceData reports failure only by returning 0, so the error is set here.
  if (!h) SetLastError(ERROR_INVALID_PARAMETER);
  return h;
}

HANDLE LoadImageW(HINSTANCE hinst, LPCWSTR name, UINT type, int cx, int cy, UINT /*flags*/) {
  if (type != IMAGE_ICON || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BYTE* data = nullptr;
  size_t size = 0;
  // Done before the lock is taken, since the lookup does not touch the object table.
  if (!FindIconResource(hinst, name, &data, &size)) return 0;  // last error set by the lookup
  auto lock = Lock();
  // An integer resource name carries its id in the pointer value, so a name made from 101 gives id
  // 101. The id ends up in the draw records; string names are recorded as 0.
  UINT id = IS_INTRESOURCE(name) ? static_cast<UINT>(reinterpret_cast<uintptr_t>(name)) : 0;
  HICON h = IconFromResourceData(data, size, cx, cy, id);
  if (!h) SetLastError(ERROR_INVALID_PARAMETER);
  return h;
}

BOOL DestroyIcon(HICON icon) {
  auto lock = Lock();
  // Icons cannot be selected into a DC, so there is no selection to wait for and the icon goes at
  // once.
  if (!FindAs<IconObject>(icon)) return FALSE;
  Erase(icon);
  return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT /*step*/,
                HBRUSH flickerFree, UINT flags) {
  auto lock = Lock();
  DcObject* dc = FindDc(hdc);
  const IconObject* i = FindAs<IconObject>(icon);
  if (!dc || !i || (flags & DI_NORMAL) == 0 || cx < 0 || cy < 0) return FALSE;
  if (cx == 0) cx = i->width;
  if (cy == 0) cy = i->height;
  if (cx > static_cast<int>(kMaxIconSide) || cy > static_cast<int>(kMaxIconSide)) return FALSE;
  if (ShouldRecord(*dc)) {
    DrawRecord r;
    r.call = "DrawIconEx";
    r.pos = POINT{x, y};
    r.rect = RECT{x, y, AddClamped(x, cx), AddClamped(y, cy)};
    r.icon = icon;
    r.iconId = i->resourceId;
    r.flags = flags;
    Record(*dc, hdc, std::move(r));
  }
  Target t;
  if (!ResolveTarget(*dc, &t)) return TRUE;
  int64_t left = int64_t{x} + t.origin.x, top = int64_t{y} + t.origin.y;
  if (const BrushObject* brush = FindAs<BrushObject>(flickerFree); brush && !brush->hollow) {
    FillDevice(t, ToDevice(t, RECT{x, y, AddClamped(x, cx), AddClamped(y, cy)}), PixelOf(brush->color));
  }
  // Only the rows and columns inside the clip are visited; each takes its
  // source pixel nearest-neighbour, as ScaleNearest would.
  if (!t.pixels) return TRUE;
  int64_t row0 = std::max<int64_t>(0, t.clip.top - top);
  int64_t row1 = std::min<int64_t>(cy, t.clip.bottom - top);
  int64_t col0 = std::max<int64_t>(0, t.clip.left - left);
  int64_t col1 = std::min<int64_t>(cx, t.clip.right - left);
  for (int64_t row = row0; row < row1; ++row) {
    const uint32_t* source = i->pixels.data() + static_cast<size_t>(row * i->height / cy) * static_cast<size_t>(i->width);
    uint32_t* dst = At(t, left + col0, top + row);
    for (int64_t col = col0; col < col1; ++col, ++dst) {
      uint32_t src = source[cx == i->width ? col : col * i->width / cx];
      uint32_t alpha = src >> 24;
      if ((flags & DI_NORMAL) == DI_NORMAL) {
        Blend(dst, src & 0xFFFFFFu, alpha);
      } else if (flags & DI_IMAGE) {
        *dst = 0xFF000000u | src;  // the image without its mask
      } else if (alpha >= 128) {
        *dst = 0xFF000000u;        // the mask alone: black where the icon is opaque
      }
    }
  }
  return TRUE;
}
