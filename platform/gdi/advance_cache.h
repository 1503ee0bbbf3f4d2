// The metrics of sized faces and the advances of printable ASCII learnt by
// measured-only text, kept in a file of the host's choosing between runs,
// so that a later start lays out text without loading a glyph or the font
// library. Each record is keyed by the font
// file's stamp, the face's size and the font library's version and
// settings: a changed font file or library is never answered from an old
// record. Internal to platform/gdi; callers hold the drawing lock.
#pragma once

#include <cstdint>
#include <string>

namespace ce::gdi::detail {

constexpr int kAsciiFirst = 0x20;
constexpr int kAsciiCount = 0x80 - 0x20;

// A sized face's GDI metrics, in whole pixels.
struct FontMetrics {
  int32_t height = 0;        // cell height: ascent + descent
  int32_t ascent = 0;        // baseline below the cell's top
  int32_t descent = 0;
  int32_t internalLeading = 0;
  int32_t aveCharWidth = 0;
  int32_t maxCharWidth = 0;
  int32_t underlineOffset = 0;     // top of the underline below the baseline
  int32_t underlineThickness = 1;
};

// What a sized face's metrics and advances depend on.
struct AdvanceKey {
  uint64_t device = 0, inode = 0, size = 0;  // the font file's stamp
  int64_t mtimeSec = 0, mtimeNsec = 0;
  int64_t faceIndex = 0;
  int64_t height = 0;    // the logical height the size was made for
  uint64_t library = 0;  // font library file's stamp, load flags, its settings
};

// The file to keep advances in ("" for none, the default). Set before the
// first face is made; a new file is read afresh.
void SetAdvanceCacheFile(const std::string& path);
bool AdvanceCacheEnabled();
// The stamp part of a key from a font file; false when it cannot be read.
bool StampFontFile(const char* path, AdvanceKey* key);
// Fills the advances known for `key` (-1 where unknown) and, when asked,
// its face's metrics; false when the file holds no record of it (or, with
// `metrics`, none that holds metrics).
bool LookupAdvances(const AdvanceKey& key, int16_t (&advances)[kAsciiCount], FontMetrics* metrics = nullptr);
// Remembers a face's advances (merged with what the record knows) and its
// metrics when given, to be written by the next FlushAdvances. No heap.
void StoreAdvances(const AdvanceKey& key, const int16_t (&advances)[kAsciiCount],
                   const FontMetrics* metrics = nullptr);
// Writes the file when something new was stored: a temporary renamed over
// it, so a reader sees the old file or the new one; a file that cannot be
// written is left for the next flush. A cache needs no fsync: a torn or
// foreign file fails its check and is read as empty.
void FlushAdvances();

}  // namespace ce::gdi::detail
