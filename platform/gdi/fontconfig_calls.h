// fontconfig, loaded when a family other than the platform's own is first
// looked up: a program that draws only the default family never maps it
// (nor its XML parser). Internal to platform/gdi.
#pragma once

#include <fontconfig/fontconfig.h>

namespace ce::gdi::detail {

// The calls the font code makes, from the loaded library.
struct FontconfigCalls {
  decltype(&FcInit) init;
  decltype(&FcFini) fini;
  decltype(&FcPatternCreate) patternCreate;
  decltype(&FcPatternDestroy) patternDestroy;
  decltype(&FcPatternAddString) patternAddString;
  decltype(&FcPatternAddInteger) patternAddInteger;
  decltype(&FcPatternAddBool) patternAddBool;
  decltype(&FcPatternGetString) patternGetString;
  decltype(&FcPatternGetInteger) patternGetInteger;
  decltype(&FcConfigSubstitute) configSubstitute;
  decltype(&FcDefaultSubstitute) defaultSubstitute;
  decltype(&FcFontMatch) fontMatch;
};

// The library's calls, loading it at the first call (kept loaded); null
// when it cannot be loaded or lacks one of them.
const FontconfigCalls* Fontconfig();
// Whether it has been loaded in this process.
bool FontconfigMapped();

}  // namespace ce::gdi::detail
