// libpng, loaded when the first PNG is written: a program that writes no
// snapshot never maps it (nor zlib). Internal to platform/gdi and the
// window library, which writes snapshots too.
#pragma once

#include <png.h>

namespace ce::gdi::detail {

// The calls a snapshot makes, from the loaded library.
struct PngCalls {
  decltype(&png_image_write_to_memory) writeToMemory;
  decltype(&png_image_free) imageFree;
};

// The library's calls, loading it at the first call (kept loaded); null
// when it cannot be loaded or lacks one of them.
const PngCalls* Png();

}  // namespace ce::gdi::detail
