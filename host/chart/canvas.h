// What the chart is drawn on: filled rectangles and lines of text, the only
// shapes the chart has (its lines are thin rectangles). A raster band
// (raster.h) and an SVG document (svg.h) draw them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct Rgb {
  double r, g, b;  // 0..1
};

// A colour's 8-bit channel, as a 16-bit colour's high byte.
inline uint8_t Channel(double c) {
  if (!(c > 0)) return 0;
  if (c >= 1) return 255;
  return uint8_t(unsigned(c * 65535.0 + 0.5) >> 8);
}

class Canvas {
 public:
  virtual ~Canvas() = default;
  // The rectangle x0..x1, y0..y1 (pixels, any order), each pixel covered by
  // the part of it inside.
  virtual void Fill(double x0, double y0, double x1, double y1, Rgb colour) = 0;
  // UTF-8 text of `size` pixels to the em, its baseline at y, starting at x
  // (ending there when `right`).
  virtual void Text(double x, double y, const std::string& text, int size, Rgb colour, bool right) = 0;
};

// The code points of UTF-8 text: a byte that does not begin a whole,
// shortest-form sequence of a scalar value stands for U+FFFD.
std::vector<char32_t> CodePoints(const std::string& text);

}  // namespace cli
