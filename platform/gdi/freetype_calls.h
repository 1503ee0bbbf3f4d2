// FreeType, loaded when a glyph or a face's size must come from a font file
// (nothing kept for it, drawing pixels): a measured-only program whose
// faces are all kept (gdi/advance_cache.h) never maps it, nor the
// libraries it brings (PNG, zlib, brotli). Internal to platform/gdi.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <cstdint>

namespace ce::gdi::detail {

// The calls the font code makes, from the loaded library.
struct FreeTypeCalls {
  decltype(&FT_Init_FreeType) initFreeType;
  decltype(&FT_Done_FreeType) doneFreeType;
  decltype(&FT_New_Face) newFace;
  decltype(&FT_Done_Face) doneFace;
  decltype(&FT_New_Size) newSize;
  decltype(&FT_Done_Size) doneSize;
  decltype(&FT_Activate_Size) activateSize;
  decltype(&FT_Set_Char_Size) setCharSize;
  decltype(&FT_Get_Char_Index) getCharIndex;
  decltype(&FT_Load_Glyph) loadGlyph;
  decltype(&FT_Render_Glyph) renderGlyph;
};

// The library's calls, loading it at the first call (kept loaded); null
// when it cannot be loaded or lacks one of them.
const FreeTypeCalls* FreeType();
// Whether it has been loaded in this process.
bool FreeTypeMapped();
// A stamp of the library file FreeType() loads (its device, inode, size and
// change time), read without loading it: 0 when the file cannot be read. A
// library replaced by another version has another stamp.
uint64_t FreeTypeFileStamp();

}  // namespace ce::gdi::detail
