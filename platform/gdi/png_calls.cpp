// Loading libpng on first use.
#include "gdi/png_calls.h"

#include <dlfcn.h>

#include "gdi/library_calls.h"

namespace ce::gdi::detail {

namespace {

const PngCalls* Load() {
  static PngCalls calls;
  void* library = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  bool ok = TakeCall(library, "png_image_write_to_memory", &calls.writeToMemory) &&
            TakeCall(library, "png_image_free", &calls.imageFree);
  return ok ? &calls : nullptr;  // the library stays loaded either way
}

}  // namespace

const PngCalls* Png() {
  static const PngCalls* calls = Load();
  return calls;
}

}  // namespace ce::gdi::detail
