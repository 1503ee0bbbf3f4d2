// Surfaces: resizing, composing the window layers into the screen, and
// writing a surface as a PNG snapshot.
#include "gdi/surface.h"

#include "ce/save_file.h"
#include "gdi/png_calls.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>
#include <cstring>

namespace ce::gdi {
namespace {

// Source-over blend of one 0xAARRGGBB pixel onto another.
uint32_t Over(uint32_t dst, uint32_t src) {
  uint32_t a = src >> 24;
  if (a == 0xFF) return src;
  if (a == 0) return dst;
  uint32_t inv = 255 - a;
  auto channel = [&](int shift) {
    uint32_t s = (src >> shift) & 0xFF;
    uint32_t d = (dst >> shift) & 0xFF;
    return ((s * a + d * inv + 127) / 255) << shift;
  };
  uint32_t da = dst >> 24;
  uint32_t outA = a + (da * inv + 127) / 255;
  return (outA << 24) | channel(16) | channel(8) | channel(0);
}

std::atomic<bool> g_rasterising{true};

}  // namespace

void SetRasterising(bool on) { g_rasterising.store(on, std::memory_order_relaxed); }
bool Rasterising() { return g_rasterising.load(std::memory_order_relaxed); }

void FillPixels(uint32_t* first, size_t count, uint32_t pixel) {
  constexpr size_t kSeed = 16;
  size_t done = std::min(count, kSeed);
  for (size_t i = 0; i < done; ++i) first[i] = pixel;
  // Doubling copies of what is already set: a handful of block moves for a
  // whole surface instead of one store per pixel.
  while (done < count) {
    size_t n = std::min(done, count - done);
    std::memcpy(first + done, first, n * sizeof(uint32_t));
    done += n;
  }
}

void Surface::Resize(int w, int h, uint32_t fill) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (!Rasterising()) {
    std::vector<uint32_t>().swap(pixels);
  } else if (pixels.size() == count) {
    FillPixels(pixels.data(), count, fill);
  } else {
    pixels.assign(count, fill);
  }
}

void Compose(Surface* screen, const std::vector<Layer>& layers) {
  if (!screen) return;
  for (const Layer& layer : layers) {
    const Surface* s = layer.surface;
    if (!s || s->pixels.size() < static_cast<size_t>(s->width) * static_cast<size_t>(s->height)) {
      continue;
    }
    // Overlap of the layer with the screen, in screen coordinates (64-bit so
    // that far-away positions cannot overflow).
    int64_t x0 = std::max<int64_t>(layer.position.x, 0);
    int64_t y0 = std::max<int64_t>(layer.position.y, 0);
    int64_t x1 = std::min<int64_t>(int64_t{layer.position.x} + s->width, screen->width);
    int64_t y1 = std::min<int64_t>(int64_t{layer.position.y} + s->height, screen->height);
    for (int64_t y = y0; y < y1; ++y) {
      const uint32_t* src = &s->pixels[static_cast<size_t>((y - layer.position.y) * s->width +
                                                           (x0 - layer.position.x))];
      uint32_t* dst = &screen->pixels[static_cast<size_t>(y * screen->width + x0)];
      for (int64_t x = x0; x < x1; ++x) *dst = Over(*dst, *src), ++dst, ++src;
    }
  }
}

bool WritePng(const Surface& surface, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (surface.width <= 0 || surface.height <= 0 ||
      surface.pixels.size() < static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height)) {
    return fail("empty surface");
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(surface.width) * surface.height * 4);
  for (size_t i = 0; i < rgba.size() / 4; ++i) {
    uint32_t p = surface.pixels[i];
    rgba[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(p);
    rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
  }
  const detail::PngCalls* png = detail::Png();
  if (!png) return fail("cannot write " + path + ": libpng cannot be loaded");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.width);
  image.height = static_cast<png_uint_32>(surface.height);
  image.format = PNG_FORMAT_RGBA;
  // Encoded in memory, then saved whole: a failed write never leaves half a
  // file, and nothing is written through a link at the temporary's name.
  png_alloc_size_t size = 0;
  if (!png->writeToMemory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
    std::string why = std::string("cannot write ") + path + ": " + image.message;
    png->imageFree(&image);
    return fail(why);
  }
  std::vector<char> bytes(size);
  if (!png->writeToMemory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr)) {
    std::string why = std::string("cannot write ") + path + ": " + image.message;
    png->imageFree(&image);
    return fail(why);
  }
  if (int err = ce::save::ReplaceWholeAt(path.c_str(), {bytes.data(), size}, false); err != 0)
    return fail("cannot write " + path + ": " + std::strerror(err));
  return true;
}

}  // namespace ce::gdi
