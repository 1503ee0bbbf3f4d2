// Snapshot comparison through libpng's simplified reading interface.
#include "support/png_compare.h"

#include <png.h>

#include <cstdio>

#include "../../platform/gdi/surface.h"

namespace png_test {

namespace {

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// Empty when `a` and `b` agree pixel for pixel.
std::string Compare(const Picture& a, const Picture& b) {
  // Sizes are compared first because the loop below indexes both pixel arrays by the length of
  // `a`.
  if (a.width != b.width || a.height != b.height)
    return "size " + std::to_string(a.width) + "x" + std::to_string(a.height) + " against " +
           std::to_string(b.width) + "x" + std::to_string(b.height);
  size_t differing = 0;
  size_t first = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    if (a.pixels[i] == b.pixels[i]) continue;
    // The count is still 0 at the first mismatch only, so `first` stays at that pixel while
    // counting goes on.
    if (differing++ == 0) first = i;
  }
  if (differing == 0) return "";
  // Turns the row-major index back into a position: in a picture 240 wide, index 485 is x 5, y 2.
  const size_t x = first % size_t(a.width), y = first / size_t(a.width);
  return std::to_string(differing) + " pixels differ, the first at " + std::to_string(x) + "," + std::to_string(y) +
         ": " + Hex(a.pixels[first]) + " against " + Hex(b.pixels[first]);
}

}  // namespace

bool ReadPicture(const std::string& path, Picture* picture, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Reads only the header, which gives the size needed for the buffer. The output format must be
  // chosen between this call and the finishing one.
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = "cannot read " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
  picture->width = int(image.width);
  picture->height = int(image.height);
  // One 32-bit word holds the four BGRA bytes of a pixel, so the buffer has exactly the size
  // libpng fills.
  picture->pixels.assign(size_t(image.width) * image.height, 0);
  // A row stride of 0 means rows packed without padding, as Picture and Surface store them. No
  // background is given, so alpha is kept. On failure the picture already has its size but not its
  // proper pixels.
  if (!png_image_finish_read(&image, nullptr, picture->pixels.data(), 0, nullptr)) {
    *error = "cannot decode " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

std::string DiffersFromSurface(const std::string& path, const ce::gdi::Surface& surface) {
  Picture written, expected;
  std::string error;
  // A read error is returned like a difference, so a caller needs only to check that the result is
  // empty.
  if (!ReadPicture(path, &written, &error)) return error;
  expected.width = surface.width;
  expected.height = surface.height;
  expected.pixels = surface.pixels;
  const std::string diff = Compare(written, expected);
  return diff.empty() ? "" : path + " is not the surface: " + diff;
}

std::string DiffersFromReference(const std::string& path, const std::string& name) {
  const std::string reference = std::string(NORVANE_DOCS_DIR) + "/" + name;
  Picture written, kept;
  std::string error;
  // The written picture is read first, and the reference only if that succeeded, so `error`
  // describes the first failure. A missing reference therefore fails the comparison too.
  if (!ReadPicture(path, &written, &error) || !ReadPicture(reference, &kept, &error)) return error;
  const std::string diff = Compare(written, kept);
  return diff.empty() ? "" : path + " differs from " + reference + ": " + diff +
                                 " (when the change is meant, replace the reference with the new picture)";
}

}  // namespace png_test
