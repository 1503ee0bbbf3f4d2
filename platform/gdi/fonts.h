// Font faces and glyphs: a LOGFONTW resolved through fontconfig to a DejaVu
// face at a pixel size, rendered by FreeType into anti-aliased coverage.
// Measured only, a face whose metrics and advances are kept (the advance
// file) is answered without FreeType until a glyph it lacks is asked.
// Faces, sizes and glyphs are cached (bounded) so a paint loads nothing
// twice; the cache is not made of drawing objects and is not counted.
// Internal to platform/gdi; callers hold the drawing lock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "ce/gdi.h"
#include "gdi/advance_cache.h"

namespace ce::gdi::detail {

struct GlyphImage {
  int left = 0;      // from the pen position to the bitmap's left edge
  int top = 0;       // from the baseline up to the bitmap's top edge
  int width = 0;
  int rows = 0;
  int advance = 0;   // whole pixels
  std::vector<uint8_t> coverage;  // width * rows, 0..255
};

// A face at a size, as ResolveFace gives it. What text layout reads at
// every character is here, without a call: the advances of printable ASCII
// once learnt (-1: not yet), rendered or not. The rest is the font code's.
class SizedFace {
 public:
  int16_t asciiAdvance[0x80 - 0x20];
  // The advance of a printable ASCII character when known, else -1.
  int KnownAdvance(char32_t c) const { return c >= 0x20 && c < 0x80 ? asciiAdvance[c - 0x20] : -1; }

 protected:
  SizedFace() { std::fill(std::begin(asciiAdvance), std::end(asciiAdvance), int16_t{-1}); }
  ~SizedFace() = default;
};

// The file of the default family ("DejaVu Sans") in a weight and slant
// where its Debian package installs it, when that file is there; false for
// other families. Such a face needs no fontconfig at all.
bool KnownFontFile(const std::string& family, bool bold, bool italic, std::string* path);
// What fontconfig answers for a family in a weight and slant (the default
// family as the fallback). False without fontconfig or a match.
bool FontconfigFontFile(const std::string& family, bool bold, bool italic, std::string* path, int* index);
// Whether fontconfig's configuration is loaded now.
bool FontMatcherLoaded();

// The face and size for a logical font; null when no font file can be
// loaded. The pointer is valid until the next ResolveFace call.
SizedFace* ResolveFace(const LOGFONTW& lf);
const FontMetrics& MetricsOf(const SizedFace* face);
// The rendered glyph of a code point (the missing-glyph box when the face
// lacks it); valid until the next ResolveFace or GlyphOf call on any face.
const GlyphImage& GlyphOf(SizedFace* face, char32_t codePoint);
// The glyph's advance in whole pixels, GlyphOf's exactly; printable ASCII
// is learnt without rendering, into a table of the face's (no heap).
int AdvanceOf(SizedFace* face, char32_t codePoint);

// How many glyphs the font library has loaded (hinted) in this process.
uint64_t GlyphLoadCount();
// Whether the font library has been loaded in this process.
bool FontLibraryLoaded();

}  // namespace ce::gdi::detail
