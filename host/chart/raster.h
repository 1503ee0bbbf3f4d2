// The chart's pixels, a band of rows at a time: 8-bit RGB rows that the PNG
// encoder takes as they are. Rectangles are covered by area (a pixel half
// inside takes half the colour); text is FreeType's grey glyphs, hinted, at
// whole pixels, without kerning.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <utility>

#include "host/chart/canvas.h"

namespace cli {

// One font file's glyphs, each rendered once per size and kept.
class Glyphs {
 public:
  struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;  // pixels; top above the baseline
    std::vector<uint8_t> alpha;                                // width x rows, 0..255
  };

  Glyphs() = default;
  Glyphs(const Glyphs&) = delete;
  Glyphs& operator=(const Glyphs&) = delete;
  ~Glyphs();
  // False with a reason when the file cannot be read as a font.
  bool Open(const std::string& path, std::string* error);
  // A character's glyph at `size` pixels to the em (the font's missing-glyph
  // box when it has none; empty when FreeType cannot render it).
  const Glyph& Get(int size, char32_t cp);
  // The text's width: the sum of its glyphs' advances.
  int Width(const std::vector<char32_t>& points, int size);

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  int size_ = 0;  // the size the face is set to
  std::map<std::pair<int, char32_t>, Glyph> cache_;
};

class RasterBand : public Canvas {
 public:
  // `rows` rows of `width` pixels, black until drawn; text from `glyphs`
  // (none drawn without).
  RasterBand(int width, int rows, Glyphs* glyphs);
  // Makes the band rows top..top + rows of the picture; what is drawn then
  // lands there, the rest is cut off.
  void MoveTo(int top) { top_ = top; }
  int Top() const { return top_; }
  int Rows() const { return rows_; }
  // Row y of the band (0 = its top), 3 bytes a pixel.
  uint8_t* Row(int y) { return pixels_.data() + size_t(y) * size_t(width_) * 3; }

  void Fill(double x0, double y0, double x1, double y1, Rgb colour) override;
  void Text(double x, double y, const std::string& text, int size, Rgb colour, bool right) override;

 private:
  // Pixel (x, band row y) moved towards the colour by alpha (0..1).
  void Blend(int x, int y, const uint8_t colour[3], double alpha);

  int width_, rows_, top_ = 0;
  Glyphs* glyphs_;
  std::vector<uint8_t> pixels_;
};

}  // namespace cli
