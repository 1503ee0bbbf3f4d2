// Pixel operations shared by the drawing calls: logical-to-device rectangles,
// clipped fills and blending. Internal to platform/gdi; callers hold the lock.
#pragma once

#include "gdi/objects.h"

namespace ce::gdi::detail {

// The logical rectangle moved to pixel coordinates (saturating), not clipped.
RECT ToDevice(const Target& t, const RECT& logical);
// Fills the part of a pixel rectangle that lies inside the clip.
void FillDevice(const Target& t, const RECT& device, uint32_t pixel);
// Blends 0xRRGGBB onto one pixel with coverage 0..255; the result is opaque.
inline void Blend(uint32_t* dst, uint32_t rgb, uint32_t coverage) {
  if (coverage == 0) return;
  if (coverage >= 255) {
    *dst = 0xFF000000u | (rgb & 0xFFFFFFu);
    return;
  }
  uint32_t inv = 255 - coverage;
  uint32_t d = *dst;
  uint32_t r = (((rgb >> 16) & 0xFF) * coverage + ((d >> 16) & 0xFF) * inv + 127) / 255;
  uint32_t g = (((rgb >> 8) & 0xFF) * coverage + ((d >> 8) & 0xFF) * inv + 127) / 255;
  uint32_t b = ((rgb & 0xFF) * coverage + (d & 0xFF) * inv + 127) / 255;
  *dst = 0xFF000000u | (r << 16) | (g << 8) | b;
}
inline bool InClip(const Target& t, int64_t x, int64_t y) {
  return x >= t.clip.left && x < t.clip.right && y >= t.clip.top && y < t.clip.bottom;
}
inline uint32_t* At(const Target& t, int64_t x, int64_t y) {
  return t.pixels + static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x);
}

}  // namespace ce::gdi::detail
