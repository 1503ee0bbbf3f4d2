// Surfaces: the pixel memory of top-level windows and of the screen, and the
// seam between the window system (which owns windows, update regions and the
// z-order) and the drawing layer (which owns device contexts and pixels).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ce/types.h"

namespace ce::gdi {

// 32-bit pixels, 0xAARRGGBB; alpha 0xFF everywhere on a window surface.
// A surface sized while rasterising is off holds no pixels: drawing into
// it lays out, measures, clips and records as ever and writes nothing.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // row-major, width * height; empty: measured only
  // Sets the size and fills every pixel; keeps the memory when the pixel
  // count stays the same. With rasterising off it gives the memory back.
  __attribute__((visibility("hidden"))) void Resize(int w, int h, uint32_t fill = 0xFFFFFFFFu);
};

// Whether surfaces sized from now on hold pixels (see ce/gdi_debug.h).
bool Rasterising();

// Sets `count` pixels from `first` to `pixel` (a fill that copies whole
// blocks once the first few pixels are set).
void FillPixels(uint32_t* first, size_t count, uint32_t pixel);

// A device context that draws into `surface` with its logical (0,0) at
// `origin` (surface coordinates) and everything clipped to `clip` (surface
// coordinates). `owner` is the window whose draw log receives the calls
// (0 for none). Released with ReleaseSurfaceDC; counted as a GDI object
// while it lives.
HDC CreateSurfaceDC(Surface* surface, POINT origin, RECT clip, HWND owner);
void ReleaseSurfaceDC(HDC dc);

// One top-level surface placed on the screen.
struct Layer {
  const Surface* surface;
  POINT position;  // top-left on the screen
};
// Stacks the layers into `screen`, bottom first.
void Compose(Surface* screen, const std::vector<Layer>& layers);

// Writes a surface as an 8-bit RGBA PNG.
bool WritePng(const Surface& surface, const std::string& path, std::string* error);

}  // namespace ce::gdi
