// Fonts through fontconfig and FreeType, with bounded caches of font files,
// sized faces and rendered glyphs.
#include "gdi/fonts.h"
#include "gdi/advance_cache.h"
#include "gdi/fontconfig_calls.h"
#include "gdi/freetype_calls.h"
#include "gdi/surface.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace ce::gdi::detail {

// One font file, opened by FreeType when first needed; never closed while
// the process runs (a handful of DejaVu faces at most).
struct FontFile {
  std::string path;
  int index = 0;
  FT_Face face = nullptr;  // null until opened
  bool failed = false;     // FreeType could not open it
  // Its advances' key less the height, when advances are kept in a file.
  bool stamped = false;
  AdvanceKey stamp;
};

class FaceEntry : public SizedFace {
 public:
  FontFile* file = nullptr;
  FT_Size size = nullptr;  // null until a glyph is loaded
  FontMetrics metrics;
  std::unordered_map<char32_t, GlyphImage> glyphs;
  LONG height = 0;        // the logical height it was made for (clamped)
  bool warmed = false;    // the font library's buffers grown for any glyph
  bool unsaved = false;   // an advance learnt since the last kept
};

namespace {

constexpr size_t kMaxFiles = 16;
constexpr size_t kMaxSizes = 24;
constexpr size_t kMaxGlyphsPerSize = 1024;
constexpr size_t kMaxMatches = 64;
constexpr LONG kDefaultCellHeight = 16;
constexpr LONG kMaxHeight = 512;
// Sizes up to this height render printable ASCII when they are made.
constexpr LONG kWarmHeight = 64;
constexpr char32_t kWarmGlyphs = 0x7F - 0x20;
const char kDefaultFamily[] = "DejaVu Sans";
// Where fonts-dejavu-core (regular, bold) and fonts-dejavu-extra (the
// obliques) install the default family's files.
const char kKnownFontFolder[] = "/usr/share/fonts/truetype/dejavu/";

struct MatchKey {
  std::string family;
  bool bold;
  bool italic;
  bool operator<(const MatchKey& o) const {
    return std::tie(family, bold, italic) < std::tie(o.family, o.bold, o.italic);
  }
};
struct FileKey {
  std::string path;
  int index;
  bool operator<(const FileKey& o) const { return std::tie(path, index) < std::tie(o.path, o.index); }
};
struct SizeKey {
  FontFile* file;
  LONG height;  // lfHeight as given (clamped)
  bool operator<(const SizeKey& o) const { return std::tie(file, height) < std::tie(o.file, o.height); }
};

// A logical font already resolved: the members that choose the face and
// size, and where that sized face sits in the cache. Lets a font made anew
// for every paint find its face without building names or searching maps.
struct Resolved {
  WCHAR faceName[LF_FACESIZE] = {};
  LONG height = 0;  // clamped, as in SizeKey
  bool bold = false;
  bool italic = false;
};

struct Cache {
  FT_Library library = nullptr;
  bool libraryFailed = false;
  bool fontconfigReady = false;
  std::map<MatchKey, FileKey> matches;
  std::map<FileKey, std::unique_ptr<FontFile>> files;
  // Sized faces, most recently used first.
  std::list<std::pair<SizeKey, std::unique_ptr<FaceEntry>>> sizes;
  using SizeEntry = std::list<std::pair<SizeKey, std::unique_ptr<FaceEntry>>>::iterator;
  // Recently resolved logical fonts; an entry goes with its sized face.
  static constexpr size_t kMaxResolved = 8;
  std::pair<Resolved, SizeEntry> resolved[kMaxResolved];
  size_t resolvedCount = 0;
  // Font files opened and glyphs loaded (which read the files' pages), and
  // that count at the last ReleaseFontMemory, with the matches then.
  uint64_t fontWork = 0;
  uint64_t glyphLoads = 0;
  uint64_t releasedAt = 0;
  size_t matchesReleased = 0;

  // At exit everything goes back, fontconfig's own tables included, so that
  // leak checkers see only real leaks.
  ~Cache() {
    if (library) {
      const FreeTypeCalls* ft = FreeType();
      for (auto& entry : sizes) {
        if (entry.second->size) ft->doneSize(entry.second->size);
      }
      for (auto& entry : files) {
        if (entry.second->face) ft->doneFace(entry.second->face);
      }
      ft->doneFreeType(library);
    }
    sizes.clear();
    files.clear();
    if (fontconfigReady) Fontconfig()->fini();
  }
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// The font library file's stamp, the glyph load flags and its settings
// from the environment, which can change hinted advances.
uint64_t LibraryStamp();

std::string Utf8FaceName(const LOGFONTW& lf) {
  std::string out;
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) {
    char16_t c = lf.lfFaceName[i];
    // Face names are plain text; anything outside ASCII is left out rather
    // than decoded, since fontconfig only needs to find DejaVu.
    if (c >= 0x20 && c < 0x7F) out.push_back(static_cast<char>(c));
  }
  return out.empty() ? std::string(kDefaultFamily) : out;
}

}  // namespace

bool KnownFontFile(const std::string& family, bool bold, bool italic, std::string* path) {
  if (family != kDefaultFamily) return false;
  static const char* const kFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                       "DejaVuSans-BoldOblique.ttf"};
  std::string file = std::string(kKnownFontFolder) + kFiles[(bold ? 1 : 0) + (italic ? 2 : 0)];
  struct stat st;
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *path = file;
  return true;
}

bool FontconfigFontFile(const std::string& family, bool bold, bool italic, std::string* path, int* index) {
  Cache& c = TheCache();
  const FontconfigCalls* fc = Fontconfig();
  if (!fc) return false;
  if (!c.fontconfigReady) c.fontconfigReady = fc->init() == FcTrue;
  if (!c.fontconfigReady) return false;
  FcPattern* pattern = fc->patternCreate();
  if (!pattern) return false;
  fc->patternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (family != kDefaultFamily) {
    fc->patternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kDefaultFamily));
  }
  fc->patternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  fc->patternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
  fc->patternAddBool(pattern, FC_SCALABLE, FcTrue);
  fc->configSubstitute(nullptr, pattern, FcMatchPattern);
  fc->defaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = fc->fontMatch(nullptr, pattern, &result);
  fc->patternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  *index = 0;
  bool ok = fc->patternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    fc->patternGetInteger(match, FC_INDEX, 0, index);
    *path = reinterpret_cast<const char*>(file);
  }
  fc->patternDestroy(match);
  return ok;
}

bool FontMatcherLoaded() { return TheCache().fontconfigReady; }

namespace {

// The file of a family in a weight and slant: the platform's own family
// from where its package puts it, else what fontconfig answers.
bool MatchFile(const MatchKey& key, FileKey* out) {
  Cache& c = TheCache();
  auto it = c.matches.find(key);
  if (it != c.matches.end()) {
    *out = it->second;
    return true;
  }
  FileKey found{std::string(), 0};
  if (!KnownFontFile(key.family, key.bold, key.italic, &found.path) &&
      !FontconfigFontFile(key.family, key.bold, key.italic, &found.path, &found.index)) {
    return false;
  }
  *out = found;
  if (c.matches.size() >= kMaxMatches) c.matches.clear();
  c.matches.emplace(key, *out);
  return true;
}

// Opens a font file in FreeType (loading it first) unless it is open;
// false when it cannot be loaded or the file is no scalable face.
bool LoadFace(FontFile* file) {
  if (file->face) return true;
  if (file->failed) return false;
  file->failed = true;
  Cache& c = TheCache();
  const FreeTypeCalls* ft = FreeType();
  if (!ft) return false;
  if (!c.library && !c.libraryFailed) c.libraryFailed = ft->initFreeType(&c.library) != 0;
  if (!c.library) return false;
  FT_Face face = nullptr;
  if (ft->newFace(c.library, file->path.c_str(), file->index, &face) != 0) return false;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 || face->ascender - face->descender <= 0) {
    ft->doneFace(face);
    return false;
  }
  ++c.fontWork;
  file->face = face;
  file->failed = false;
  return true;
}

// A font file's entry. Measured only with advances kept, FreeType opens it
// when a face of it is not kept or a glyph is needed; otherwise now.
FontFile* OpenFile(const FileKey& key) {
  Cache& c = TheCache();
  auto it = c.files.find(key);
  if (it != c.files.end()) return it->second.get();
  if (c.files.size() >= kMaxFiles) return nullptr;
  auto file = std::make_unique<FontFile>();
  file->path = key.path;
  file->index = key.index;
  if (AdvanceCacheEnabled() && StampFontFile(key.path.c_str(), &file->stamp)) {
    file->stamped = true;
    file->stamp.faceIndex = key.index;
    file->stamp.library = LibraryStamp();
  }
  if (!(file->stamped && !Rasterising()) && !LoadFace(file.get())) return nullptr;
  FontFile* raw = file.get();
  c.files.emplace(key, std::move(file));
  return raw;
}

int RoundPixels(double v) { return static_cast<int>(std::lround(v)); }

// The em height in pixels of a logical height: height > 0 is the cell
// (ascent + descent), < 0 the character (em) height.
double EmOf(FT_Face face, LONG height) {
  double asc = face->ascender;
  double desc = -static_cast<double>(face->descender);
  return height > 0 ? height * face->units_per_EM / (asc + desc) : -static_cast<double>(height);
}

// Makes the FreeType size of a sized face (opening its file first) unless
// it is made, and activates it; false when it cannot be made.
bool LoadSize(FaceEntry* sized) {
  if (!LoadFace(sized->file)) return false;
  const FreeTypeCalls* ft = FreeType();
  if (sized->size) {
    ft->activateSize(sized->size);
    return true;
  }
  FT_Face face = sized->file->face;
  if (ft->newSize(face, &sized->size) != 0) {
    sized->size = nullptr;
    return false;
  }
  ft->activateSize(sized->size);
  FT_F26Dot6 em26 = std::max<FT_F26Dot6>(64, static_cast<FT_F26Dot6>(std::lround(EmOf(face, sized->height) * 64)));
  if (ft->setCharSize(face, 0, em26, 72, 72) != 0) {
    ft->doneSize(sized->size);
    sized->size = nullptr;
    return false;
  }
  return true;
}

// The GDI metrics of a sized face whose FreeType size is made.
void MeasureSize(FaceEntry* sized) {
  FT_Face face = sized->file->face;
  LONG height = sized->height;
  double upem = face->units_per_EM;
  double asc = face->ascender;
  double desc = -static_cast<double>(face->descender);
  double em = EmOf(face, height);
  FontMetrics& m = sized->metrics;
  double scale = em / upem;
  if (height > 0) {
    m.height = height;
    m.ascent = std::clamp(RoundPixels(height * asc / (asc + desc)), 1, static_cast<int>(height));
    m.descent = m.height - m.ascent;
  } else {
    m.ascent = static_cast<int>(std::ceil(asc * scale));
    m.descent = static_cast<int>(std::ceil(desc * scale));
    m.height = m.ascent + m.descent;
  }
  m.internalLeading = std::max(0, m.height - RoundPixels(em));
  m.maxCharWidth = std::max(1, RoundPixels(face->max_advance_width * scale));
  m.underlineThickness = std::max(1, RoundPixels(face->underline_thickness * scale));
  m.underlineOffset = std::max(1, RoundPixels(-face->underline_position * scale) -
                                      m.underlineThickness / 2);
  // Keep the underline inside the cell.
  m.underlineOffset = std::min(m.underlineOffset, std::max(0, m.descent - m.underlineThickness));
}

}  // namespace

namespace {

AdvanceKey KeyOf(const FaceEntry* face) {
  AdvanceKey key = face->file->stamp;
  key.height = face->height;
  return key;
}

// Hands a face's newly learnt advances to the advance file.
void KeepAdvances(FaceEntry* face) {
  if (!face->unsaved || !face->file->stamped) return;
  StoreAdvances(KeyOf(face), face->asciiAdvance, &face->metrics);
  face->unsaved = false;
}

// The printable ASCII glyphs that need the font library's largest buffers
// (the most points, a composite), loaded before any other glyph of the
// face, so that no advance learnt later grows them.
void Warm(FaceEntry* face) {
  face->warmed = true;
  for (char32_t ch : {U'@', U'%'}) AdvanceOf(face, ch);
}

Resolved ResolvedKey(const LOGFONTW& lf, LONG height) {
  Resolved r;
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) r.faceName[i] = lf.lfFaceName[i];
  r.height = height;
  r.bold = lf.lfWeight >= 600;
  r.italic = lf.lfItalic != 0;
  return r;
}

bool SameResolved(const Resolved& a, const Resolved& b) {
  return a.height == b.height && a.bold == b.bold && a.italic == b.italic &&
         std::equal(std::begin(a.faceName), std::end(a.faceName), std::begin(b.faceName));
}

// Makes `entry` the most recently used sized face and returns it (its
// FreeType size is activated when a glyph is loaded).
FaceEntry* UseSize(Cache::SizeEntry entry) {
  Cache& c = TheCache();
  c.sizes.splice(c.sizes.begin(), c.sizes, entry);
  return entry->second.get();
}

void Remember(const Resolved& key, Cache::SizeEntry entry) {
  Cache& c = TheCache();
  if (c.resolvedCount == Cache::kMaxResolved) --c.resolvedCount;  // the oldest goes
  std::move_backward(c.resolved, c.resolved + c.resolvedCount, c.resolved + c.resolvedCount + 1);
  c.resolved[0] = {key, entry};
  ++c.resolvedCount;
}

// Drops what was remembered of a sized face that leaves the cache.
void Forget(Cache::SizeEntry entry) {
  Cache& c = TheCache();
  size_t kept = 0;
  for (size_t i = 0; i < c.resolvedCount; ++i) {
    if (c.resolved[i].second != entry) c.resolved[kept++] = c.resolved[i];
  }
  c.resolvedCount = kept;
}

}  // namespace

SizedFace* ResolveFace(const LOGFONTW& lf) {
  Cache& c = TheCache();
  LONG height = lf.lfHeight == 0 ? kDefaultCellHeight
                                 : std::clamp<LONG>(lf.lfHeight, -kMaxHeight, kMaxHeight);
  const Resolved key = ResolvedKey(lf, height);
  for (size_t i = 0; i < c.resolvedCount; ++i) {
    if (SameResolved(c.resolved[i].first, key)) return UseSize(c.resolved[i].second);
  }
  MatchKey mk{Utf8FaceName(lf), key.bold, key.italic};
  FileKey fk;
  if (!MatchFile(mk, &fk)) return nullptr;
  FontFile* file = OpenFile(fk);
  if (!file) return nullptr;
  SizeKey sk{file, height};
  for (auto it = c.sizes.begin(); it != c.sizes.end(); ++it) {
    if (!(it->first < sk) && !(sk < it->first)) {
      Remember(key, it);
      return UseSize(it);
    }
  }
  auto sized = std::make_unique<FaceEntry>();
  sized->file = file;
  sized->height = height;
  // Measured only, a face kept from an earlier run needs no FreeType size
  // (nor FreeType) until a glyph it does not know is asked.
  bool kept = !Rasterising() && file->stamped &&
              LookupAdvances(KeyOf(sized.get()), sized->asciiAdvance, &sized->metrics);
  if (!kept) {
    if (!LoadSize(sized.get())) return nullptr;
    MeasureSize(sized.get());
  }
  if (c.sizes.size() >= kMaxSizes) {
    KeepAdvances(c.sizes.back().second.get());
    Forget(std::prev(c.sizes.end()));
    if (c.sizes.back().second->size) FreeType()->doneSize(c.sizes.back().second->size);
    c.sizes.pop_back();
  }
  c.sizes.emplace_front(sk, std::move(sized));
  Remember(key, c.sizes.begin());
  FaceEntry* face = c.sizes.front().second.get();
  // The average width is that of the lower-case x, as text layout expects.
  face->metrics.aveCharWidth = std::max(1, AdvanceOf(face, U'x'));
  // Text is mostly printable ASCII: rendering it while the face is new means
  // a character drawn for the first time later (a new digit) costs no heap.
  // Measured only, nothing is rendered: advances are learnt on first use.
  if (Rasterising() && std::abs(height) <= kWarmHeight) {
    face->warmed = true;
    face->glyphs.reserve(2 * kWarmGlyphs);
    for (char32_t ch = 0x20; ch < 0x20 + kWarmGlyphs; ++ch) GlyphOf(face, ch);
  } else if (!kept) {
    Warm(face);
  }
  return face;
}

const FontMetrics& MetricsOf(const SizedFace* face) { return static_cast<const FaceEntry*>(face)->metrics; }

uint64_t GlyphLoadCount() { return TheCache().glyphLoads; }

bool FontLibraryLoaded() { return FreeTypeMapped(); }

namespace {

constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

bool IsAsciiPrintable(char32_t c) { return c >= 0x20 && c < 0x80; }

uint64_t LibraryStamp() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(FreeTypeFileStamp());
  mix(static_cast<uint64_t>(kLoadFlags));
  if (const char* properties = std::getenv("FREETYPE_PROPERTIES")) {
    for (const char* p = properties; *p; ++p) mix(static_cast<unsigned char>(*p));
  }
  return h;
}


// Loads the glyph of a code point into the face's slot; its advance in
// whole pixels, or -1 when it cannot be loaded.
int LoadGlyph(FaceEntry* face, char32_t codePoint) {
  if (!LoadSize(face)) return -1;  // made and active
  ++TheCache().fontWork;
  ++TheCache().glyphLoads;
  const FreeTypeCalls* calls = FreeType();
  FT_Face ft = face->file->face;
  FT_UInt index = calls->getCharIndex(ft, codePoint);
  if (calls->loadGlyph(ft, index, kLoadFlags) != 0) return -1;
  return static_cast<int>((ft->glyph->advance.x + 32) >> 6);
}

}  // namespace

int AdvanceOf(SizedFace* sized, char32_t codePoint) {
  FaceEntry* face = static_cast<FaceEntry*>(sized);
  if (!IsAsciiPrintable(codePoint)) return GlyphOf(face, codePoint).advance;
  int16_t& known = face->asciiAdvance[codePoint - kAsciiFirst];
  if (known < 0) {
    // A face answered from the advance file warms up at its first glyph.
    if (!face->warmed) Warm(face);
    if (known >= 0) return known;  // it was one of the warm-up glyphs
    auto it = face->glyphs.find(codePoint);
    int advance = it != face->glyphs.end() ? it->second.advance : LoadGlyph(face, codePoint);
    known = static_cast<int16_t>(std::clamp(advance, 0, int{INT16_MAX}));
    face->unsaved = true;
  }
  return known;
}

const GlyphImage& GlyphOf(SizedFace* sized, char32_t codePoint) {
  FaceEntry* face = static_cast<FaceEntry*>(sized);
  auto it = face->glyphs.find(codePoint);
  if (it != face->glyphs.end()) return it->second;
  if (face->glyphs.size() >= kMaxGlyphsPerSize) face->glyphs.clear();
  GlyphImage& g = face->glyphs[codePoint];
  int advance = LoadGlyph(face, codePoint);
  if (advance < 0) return g;
  FT_Face ft = face->file->face;
  g.advance = advance;
  if (IsAsciiPrintable(codePoint)) {
    face->asciiAdvance[codePoint - kAsciiFirst] = static_cast<int16_t>(std::min(advance, int{INT16_MAX}));
    face->unsaved = true;
  }
  if (FreeType()->renderGlyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& bm = ft->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return g;
  g.left = ft->glyph->bitmap_left;
  g.top = ft->glyph->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.rows = static_cast<int>(bm.rows);
  g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
  int levels = std::max(2, static_cast<int>(bm.num_grays)) - 1;
  for (int y = 0; y < g.rows; ++y) {
    const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < g.width; ++x) {
      g.coverage[static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(levels == 255 ? src[x] : src[x] * 255 / levels);
    }
  }
  return g;
}

}  // namespace ce::gdi::detail

namespace ce::gdi {

void KeepFontAdvances(const std::string& file) { detail::SetAdvanceCacheFile(file); }

void ReleaseFontMemory() {
  detail::Cache& c = detail::TheCache();
  if (c.fontWork == c.releasedAt) return;  // nothing read since the last time
  for (auto& entry : c.sizes) detail::KeepAdvances(entry.second.get());
  detail::FlushAdvances();
  // Every weight and slant of a family in use is matched first, so a bold
  // or italic text later neither brings the matcher back nor costs heap.
  if (c.matches.size() != c.matchesReleased) {
    std::vector<std::string> families;
    for (const auto& entry : c.matches) families.push_back(entry.first.family);
    for (const std::string& family : families) {
      for (int variant = 0; variant < 4; ++variant) {
        detail::FileKey file;
        detail::MatchFile(detail::MatchKey{family, (variant & 1) != 0, (variant & 2) != 0}, &file);
      }
    }
    c.matchesReleased = c.matches.size();
  }
  if (c.fontconfigReady) detail::Fontconfig()->fini();
  c.fontconfigReady = false;  // a family not matched yet brings it back
  c.releasedAt = c.fontWork;
  // The glyphs drawn so far are cached: the file pages that made them go
  // back (a hint that keeps their contents, so it is safe whatever memory
  // the font library read them into).
  long page = sysconf(_SC_PAGESIZE);
  for (auto& entry : c.files) {
    if (!entry.second->face) continue;  // never opened
    FT_Stream stream = entry.second->face->stream;
    if (!stream || !stream->base || stream->size == 0 || page <= 0) continue;
    uintptr_t start = reinterpret_cast<uintptr_t>(stream->base);
    uintptr_t end = start + stream->size;
    start &= ~static_cast<uintptr_t>(page - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_PAGEOUT);
  }
}

}  // namespace ce::gdi
