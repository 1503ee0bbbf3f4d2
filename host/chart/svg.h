// The chart as an SVG document: its rectangles as rects, its text as text
// in DejaVu Sans (the viewer's sans face when it has not that one).
#pragma once

#include "host/chart/canvas.h"

namespace cli {

class SvgCanvas : public Canvas {
 public:
  // Begins the document (width x height pixels) in *out.
  SvgCanvas(int width, int height, std::string* out);
  // Ends the document; nothing is drawn after.
  void Finish();

  void Fill(double x0, double y0, double x1, double y1, Rgb colour) override;
  void Text(double x, double y, const std::string& text, int size, Rgb colour, bool right) override;

 private:
  std::string* out_;
};

}  // namespace cli
