// Drawing the chart's rectangles and text into a band of RGB rows.
#include "host/chart/raster.h"

#include <algorithm>
#include <cmath>

namespace cli {

Glyphs::~Glyphs() {
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

bool Glyphs::Open(const std::string& path, std::string* error) {
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    *error = "cannot draw the chart's text: FreeType did not start";
    return false;
  }
  if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
    face_ = nullptr;
    *error = "cannot draw the chart's text: no font at " + path + " (Debian's fonts-dejavu-core has it)";
    return false;
  }
  return true;
}

const Glyphs::Glyph& Glyphs::Get(int size, char32_t cp) {
  auto [at, fresh] = cache_.try_emplace({size, cp});
  Glyph& g = at->second;
  if (!fresh || !face_) return g;
  if (size != size_) {
    if (FT_Set_Pixel_Sizes(face_, 0, FT_UInt(size)) != 0) return g;
    size_ = size;
  }
  if (FT_Load_Char(face_, FT_ULong(cp), FT_LOAD_DEFAULT | FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return g;
  const FT_GlyphSlot slot = face_->glyph;
  const FT_Bitmap& b = slot->bitmap;
  g.advance = int((slot->advance.x + 32) >> 6);
  if (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.num_grays != 256) return g;  // nothing else is asked for
  g.left = slot->bitmap_left, g.top = slot->bitmap_top;
  g.width = int(b.width), g.rows = int(b.rows);
  g.alpha.resize(size_t(g.width) * size_t(g.rows));
  for (int r = 0; r < g.rows; ++r) {
    const unsigned char* src = b.buffer + std::ptrdiff_t(r) * b.pitch;
    std::copy(src, src + g.width, g.alpha.begin() + std::ptrdiff_t(r) * g.width);
  }
  return g;
}

int Glyphs::Width(const std::vector<char32_t>& points, int size) {
  int width = 0;
  for (char32_t cp : points) width += Get(size, cp).advance;
  return width;
}

RasterBand::RasterBand(int width, int rows, Glyphs* glyphs)
    : width_(width), rows_(rows), glyphs_(glyphs), pixels_(size_t(width) * size_t(rows) * 3) {}

void RasterBand::Blend(int x, int y, const uint8_t colour[3], double alpha) {
  if (!(alpha > 0)) return;
  uint8_t* p = Row(y) + size_t(x) * 3;
  for (int k = 0; k < 3; ++k) p[k] = uint8_t(p[k] + (colour[k] - p[k]) * alpha + 0.5);  // truncating rounds: 0 <= alpha <= 1
}

namespace {

// The part of pixel [i, i + 1) inside [lo, hi).
double Overlap(int i, double lo, double hi) { return std::max(0.0, std::min(hi, i + 1.0) - std::max(lo, double(i))); }

// The first and one past the last whole pixel of [lo, hi), cut to [0, limit).
std::pair<int, int> Span(double lo, double hi, int limit) {
  lo = std::clamp(std::floor(lo), 0.0, double(limit));
  hi = std::clamp(std::ceil(hi), 0.0, double(limit));
  return {int(lo), int(hi)};
}

}  // namespace

void RasterBand::Fill(double x0, double y0, double x1, double y1, Rgb colour) {
  if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1))) return;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  y0 -= top_, y1 -= top_;
  const uint8_t c[3] = {Channel(colour.r), Channel(colour.g), Channel(colour.b)};
  auto [left, right] = Span(x0, x1, width_);
  auto [first, last] = Span(y0, y1, rows_);
  if (left >= right) return;
  // Whole columns between the partly covered ones at either end.
  const int inner0 = int(std::clamp(std::ceil(x0), double(left), double(right)));
  const int inner1 = int(std::clamp(std::floor(x1), double(inner0), double(right)));
  for (int y = first; y < last; ++y) {
    const double cy = Overlap(y, y0, y1);
    uint8_t* row = Row(y);
    if (cy >= 1) {
      for (int x = inner0; x < inner1; ++x) std::copy(c, c + 3, row + size_t(x) * 3);
    } else {
      for (int x = inner0; x < inner1; ++x) Blend(x, y, c, cy);
    }
    for (int x = left; x < inner0; ++x) Blend(x, y, c, cy * Overlap(x, x0, x1));
    for (int x = inner1; x < right; ++x) Blend(x, y, c, cy * Overlap(x, x0, x1));
  }
}

void RasterBand::Text(double x, double y, const std::string& text, int size, Rgb colour, bool right) {
  if (!glyphs_ || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6) return;
  const std::vector<char32_t> points = CodePoints(text);
  long pen = std::lround(x) - (right ? glyphs_->Width(points, size) : 0);
  const long baseline = std::lround(y) - top_;
  // A glyph reaches less than twice its size above the baseline, less than its size below.
  if (baseline + size < 0 || baseline - 2 * size >= rows_) return;
  const uint8_t c[3] = {Channel(colour.r), Channel(colour.g), Channel(colour.b)};
  for (char32_t cp : points) {
    const Glyphs::Glyph& g = glyphs_->Get(size, cp);
    for (int r = 0; r < g.rows; ++r) {
      long by = baseline - g.top + r;
      if (by < 0 || by >= rows_) continue;
      for (int k = 0; k < g.width; ++k) {
        long bx = pen + g.left + k;
        uint8_t a = g.alpha[size_t(r) * size_t(g.width) + size_t(k)];
        if (bx >= 0 && bx < width_ && a) Blend(int(bx), int(by), c, a / 255.0);
      }
    }
    pen += g.advance;
  }
}

}  // namespace cli
