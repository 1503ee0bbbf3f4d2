// Loading fontconfig on first use.
#include "gdi/fontconfig_calls.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "gdi/library_calls.h"

namespace ce::gdi::detail {

namespace {

std::atomic<bool> g_mapped{false};

const FontconfigCalls* Load() {
  static FontconfigCalls calls;
  void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  g_mapped = true;
  bool ok = TakeCall(library, "FcInit", &calls.init) && TakeCall(library, "FcFini", &calls.fini) &&
            TakeCall(library, "FcPatternCreate", &calls.patternCreate) &&
            TakeCall(library, "FcPatternDestroy", &calls.patternDestroy) &&
            TakeCall(library, "FcPatternAddString", &calls.patternAddString) &&
            TakeCall(library, "FcPatternAddInteger", &calls.patternAddInteger) &&
            TakeCall(library, "FcPatternAddBool", &calls.patternAddBool) &&
            TakeCall(library, "FcPatternGetString", &calls.patternGetString) &&
            TakeCall(library, "FcPatternGetInteger", &calls.patternGetInteger) &&
            TakeCall(library, "FcConfigSubstitute", &calls.configSubstitute) &&
            TakeCall(library, "FcDefaultSubstitute", &calls.defaultSubstitute) &&
            TakeCall(library, "FcFontMatch", &calls.fontMatch);
  return ok ? &calls : nullptr;  // the library stays loaded either way
}

}  // namespace

const FontconfigCalls* Fontconfig() {
  static const FontconfigCalls* calls = Load();
  return calls;
}

bool FontconfigMapped() { return g_mapped; }

}  // namespace ce::gdi::detail
