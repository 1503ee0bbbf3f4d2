// Icon resources: the data format the resource compiler emits for an ICON
// statement (type RT_GROUP_ICON) and how an image is chosen from it.
// Internal to platform/gdi.
//
// Format, all numbers 32-bit little-endian: "NVIC", image count, then per
// image its width, its height and width * height pixels 0xAARRGGBB,
// row-major (alpha 0 = transparent). Bytes after the last image are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ce/gdi.h"

namespace ce::gdi::detail {

constexpr uint32_t kMaxIconImages = 64;
constexpr uint32_t kMaxIconSide = 1024;

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// False (and no images) for data that is short, has the wrong magic, no or
// too many images, a side of 0 or above kMaxIconSide, or pixels past the end.
bool ParseIconResource(const BYTE* data, size_t size, std::vector<IconImage>* images);
// The image closest to cx x cy (sum of the side differences; on a tie the
// larger); cx and cy 0 give the first image, one of them 0 means square.
const IconImage* ChooseIconImage(const std::vector<IconImage>& images, int cx, int cy);
std::vector<uint32_t> ScaleNearest(const std::vector<uint32_t>& pixels, int w, int h, int cx, int cy);

// Makes a counted icon (caller holds the lock).
HICON MakeIcon(int width, int height, std::vector<uint32_t> pixels, UINT resourceId);
HICON IconFromResourceData(const BYTE* data, size_t size, int cx, int cy, UINT resourceId);

// The bytes of the module's icon resource `name`; false (last error set)
// when the module has no such resource.
bool FindIconResource(HINSTANCE module, LPCWSTR name, const BYTE** data, size_t* size);

}  // namespace ce::gdi::detail
