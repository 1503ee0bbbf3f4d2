// Loading fontconfig on first use.
#include "gdi/fontconfig_calls.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace ce::gdi::detail {

namespace {

std::atomic<bool> g_mapped{false};

template <typename F>
bool Take(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(library, name));
  return *out != nullptr;
}

const FontconfigCalls* Load() {
  static FontconfigCalls calls;
  void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  g_mapped = true;
  bool ok = Take(library, "FcInit", &calls.init) && Take(library, "FcFini", &calls.fini) &&
            Take(library, "FcPatternCreate", &calls.patternCreate) &&
            Take(library, "FcPatternDestroy", &calls.patternDestroy) &&
            Take(library, "FcPatternAddString", &calls.patternAddString) &&
            Take(library, "FcPatternAddInteger", &calls.patternAddInteger) &&
            Take(library, "FcPatternAddBool", &calls.patternAddBool) &&
            Take(library, "FcPatternGetString", &calls.patternGetString) &&
            Take(library, "FcPatternGetInteger", &calls.patternGetInteger) &&
            Take(library, "FcConfigSubstitute", &calls.configSubstitute) &&
            Take(library, "FcDefaultSubstitute", &calls.defaultSubstitute) &&
            Take(library, "FcFontMatch", &calls.fontMatch);
  return ok ? &calls : nullptr;  // the library stays loaded either way
}

}  // namespace

const FontconfigCalls* Fontconfig() {
  static const FontconfigCalls* calls = Load();
  return calls;
}

bool FontconfigMapped() { return g_mapped; }

}  // namespace ce::gdi::detail
