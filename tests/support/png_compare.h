// Reading snapshots back: what a written PNG holds, compared pixel for pixel
// with the surface it was taken from or with the reference picture kept in
// docs/ (the pictures of the user guide and the platform notes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ce::gdi {
struct Surface;
}

namespace png_test {

// Pixels as the surfaces hold them: 0xAARRGGBB, row-major.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Reads the PNG at `path`; false with *error when it cannot.
bool ReadPicture(const std::string& path, Picture* picture, std::string* error);
// Empty when the PNG at `path` holds exactly the surface's pixels, else what
// differs (size, or the first pixel that does).
std::string DiffersFromSurface(const std::string& path, const ce::gdi::Surface& surface);
// Empty when the PNG at `path` matches docs/<name> pixel for pixel, else what
// differs, with how to bring the reference up to date when the change is
// meant.
std::string DiffersFromReference(const std::string& path, const std::string& name);

}  // namespace png_test
