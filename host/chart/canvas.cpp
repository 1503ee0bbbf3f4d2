// UTF-8 text as code points, for the chart's two kinds of drawing.
#include "host/chart/canvas.h"

namespace cli {

std::vector<char32_t> CodePoints(const std::string& text) {
  std::vector<char32_t> points;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    bool whole = length > 0 && i + length <= n;
    for (size_t k = 1; whole && k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) whole = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!whole || cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      points.push_back(0xFFFD);
      ++i;  // the next byte may begin a sequence
      continue;
    }
    points.push_back(cp);
    i += length;
  }
  return points;
}

}  // namespace cli
