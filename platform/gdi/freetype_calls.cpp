// Loading FreeType on first use, from the file the build found it in.
#include "gdi/freetype_calls.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>

#ifndef NORVANE_FREETYPE_LIBRARY
#error "NORVANE_FREETYPE_LIBRARY names the FreeType library file to load"
#endif

#include "gdi/library_calls.h"

namespace ce::gdi::detail {

namespace {

std::atomic<bool> g_mapped{false};

const FreeTypeCalls* Load() {
  static FreeTypeCalls calls;
  // Bound lazily: a run binds only the few calls its own calls make.
  void* library = dlopen(NORVANE_FREETYPE_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
  if (!library) return nullptr;
  g_mapped = true;
  bool ok = TakeCall(library, "FT_Init_FreeType", &calls.initFreeType) &&
            TakeCall(library, "FT_Done_FreeType", &calls.doneFreeType) &&
            TakeCall(library, "FT_New_Face", &calls.newFace) && TakeCall(library, "FT_Done_Face", &calls.doneFace) &&
            TakeCall(library, "FT_New_Size", &calls.newSize) && TakeCall(library, "FT_Done_Size", &calls.doneSize) &&
            TakeCall(library, "FT_Activate_Size", &calls.activateSize) &&
            TakeCall(library, "FT_Set_Char_Size", &calls.setCharSize) &&
            TakeCall(library, "FT_Get_Char_Index", &calls.getCharIndex) &&
            TakeCall(library, "FT_Load_Glyph", &calls.loadGlyph) &&
            TakeCall(library, "FT_Render_Glyph", &calls.renderGlyph);
  return ok ? &calls : nullptr;  // the library stays loaded either way
}

}  // namespace

const FreeTypeCalls* FreeType() {
  static const FreeTypeCalls* calls = Load();
  return calls;
}

bool FreeTypeMapped() { return g_mapped; }

uint64_t FreeTypeFileStamp() {
  struct stat st;
  if (stat(NORVANE_FREETYPE_LIBRARY, &st) != 0) return 0;  // follows the soname's link
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(static_cast<uint64_t>(st.st_dev));
  mix(static_cast<uint64_t>(st.st_ino));
  mix(static_cast<uint64_t>(st.st_size));
  mix(static_cast<uint64_t>(st.st_mtim.tv_sec));
  mix(static_cast<uint64_t>(st.st_mtim.tv_nsec));
  mix(static_cast<uint64_t>(st.st_ctim.tv_sec));
  mix(static_cast<uint64_t>(st.st_ctim.tv_nsec));
  return h;
}

}  // namespace ce::gdi::detail
