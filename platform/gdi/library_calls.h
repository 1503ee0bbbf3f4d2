// Taking a loaded library's functions by name, for the call tables of the
// libraries the drawing opens on first use (fontconfig, FreeType, libpng).
#pragma once

#include <dlfcn.h>

namespace ce::gdi::detail {

// Sets *out to the function `name` of `library`; false where it has none.
template <typename F>
bool TakeCall(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(library, name));
  return *out != nullptr;
}

}  // namespace ce::gdi::detail
