// Writing the chart's shapes as SVG elements.
#include "host/chart/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cli {
namespace {

// A coordinate with two decimals, without trailing zeros.
std::string Number(double v) {
  if (!std::isfinite(v)) v = 0;
  char text[40];
  std::snprintf(text, sizeof text, "%.2f", std::clamp(v, -1e9, 1e9));
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string Colour(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", Channel(c.r), Channel(c.g), Channel(c.b));
  return text;
}

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += char(cp);
  } else if (cp < 0x800) {
    *out += char(0xC0 | (cp >> 6)), *out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += char(0xE0 | (cp >> 12)), *out += char(0x80 | ((cp >> 6) & 0x3F)), *out += char(0x80 | (cp & 0x3F));
  } else {
    *out += char(0xF0 | (cp >> 18)), *out += char(0x80 | ((cp >> 12) & 0x3F));
    *out += char(0x80 | ((cp >> 6) & 0x3F)), *out += char(0x80 | (cp & 0x3F));
  }
}

// The text as XML character data: markup escaped, and what XML cannot hold
// (controls, U+FFFE, U+FFFF) as U+FFFD.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char32_t cp : CodePoints(text)) {
    if (cp == '&') out += "&amp;";
    else if (cp == '<') out += "&lt;";
    else if (cp == '>') out += "&gt;";
    else if ((cp < 0x20 && cp != '\t') || cp == 0xFFFE || cp == 0xFFFF) AppendUtf8(0xFFFD, &out);
    else AppendUtf8(cp, &out);
  }
  return out;
}

}  // namespace

SvgCanvas::SvgCanvas(int width, int height, std::string* out) : out_(out) {
  *out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
           std::to_string(width) + " " + std::to_string(height) +
           "\" font-family=\"DejaVu Sans, sans-serif\">\n";
}

void SvgCanvas::Finish() { *out_ += "</svg>\n"; }

void SvgCanvas::Fill(double x0, double y0, double x1, double y1, Rgb colour) {
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  *out_ += "<rect x=\"" + Number(x0) + "\" y=\"" + Number(y0) + "\" width=\"" + Number(x1 - x0) + "\" height=\"" +
           Number(y1 - y0) + "\" fill=\"" + Colour(colour) + "\"/>\n";
}

void SvgCanvas::Text(double x, double y, const std::string& text, int size, Rgb colour, bool right) {
  *out_ += "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" font-size=\"" + std::to_string(size) +
           "\" fill=\"" + Colour(colour) + (right ? "\" text-anchor=\"end\">" : "\">") + Escaped(text) + "</text>\n";
}

}  // namespace cli
