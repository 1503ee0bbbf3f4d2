// Drawing the history's charts as SVG.
#include "host/serve/svg_chart.h"

#include <algorithm>
#include <cstdio>

#include "host/serve/web_text.h"

namespace serve {
namespace {

constexpr int kWidth = 400, kHeight = 230;  // drawn about as wide as a phone shows it
constexpr int kLeft = 58, kRight = 6, kTop = 30, kBottom = 24;  // the plot's margins
constexpr const char* kInColour = "#2f6fb0";
constexpr const char* kOutColour = "#e08a1e";

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

std::string Text(double x, double y, const char* anchor, const std::string& text, int size = 12) {
  return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" font-size=\"" + std::to_string(size) +
         "\" text-anchor=\"" + anchor + "\" fill=\"#333\">" + HtmlEscape(text) + "</text>\n";
}

std::string Rect(double x, double y, double w, double h, const char* fill) {
  return "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" + Num(h) +
         "\" fill=\"" + fill + "\"/>\n";
}

std::string Grid(uint64_t top) {
  std::string out;
  double plot = kHeight - kTop - kBottom;
  for (int i = 0; i <= 4; ++i) {
    double y = kTop + plot - plot * i / 4;
    out += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(kWidth - kRight) + "\" y2=\"" +
           Num(y) + "\" stroke=\"#ddd\" stroke-width=\"1\"/>\n";
    out += Text(kLeft - 5, y + 4, "end", ScaleText(top / 4 * uint64_t(i)), 12);
  }
  return out;
}

// Every n-th label, so that they do not run into each other.
size_t LabelStep(size_t bars) { return bars <= 12 ? 1 : (bars + 9) / 10; }

}  // namespace

uint64_t ScaleTop(uint64_t most) {
  for (uint64_t unit = 1024; unit <= (uint64_t(1) << 60); unit *= 1024)
    for (uint64_t decade = 1; decade < 1024; decade *= 10)
      for (uint64_t step : {1, 2, 5})
        if (step * decade < 1024 && step * decade * unit >= most) return step * decade * unit;
  return most;
}

std::string ScaleText(uint64_t bytes) {
  static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double v = double(bytes);
  int u = 0;
  while (v >= 1024 && u < 6) v /= 1024, ++u;
  char text[32];
  if (v == double(uint64_t(v))) std::snprintf(text, sizeof text, "%.0f %s", v, units[u]);
  else std::snprintf(text, sizeof text, "%.1f %s", v, units[u]);
  return text;
}

std::string ChartSvg(const std::string& title, const std::vector<ChartBar>& bars) {
  uint64_t most = 0;
  for (const ChartBar& b : bars) most = std::max(most, b.inBytes + b.outBytes);
  uint64_t top = ScaleTop(most);
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
                    std::to_string(kHeight) + "\" font-family=\"sans-serif\" role=\"img\">\n";
  out += "<title>" + HtmlEscape(title) + "</title>\n";
  out += Rect(0, 0, kWidth, kHeight, "#fff");
  out += Text(4, 18, "start", title, 14);
  out += Rect(kWidth - 128, 8, 10, 10, kInColour) + Text(kWidth - 114, 17, "start", "received", 12);
  out += Rect(kWidth - 50, 8, 10, 10, kOutColour) + Text(kWidth - 36, 17, "start", "sent", 12);
  out += Grid(top);
  double plot = kHeight - kTop - kBottom, slot = bars.empty() ? 0 : double(kWidth - kLeft - kRight) / bars.size();
  size_t step = LabelStep(bars.size());
  for (size_t i = 0; i < bars.size(); ++i) {
    const ChartBar& b = bars[i];
    double x = kLeft + slot * i + slot * 0.15, w = slot * 0.7;
    double hIn = plot * double(b.inBytes) / double(top), hOut = plot * double(b.outBytes) / double(top);
    double base = kTop + plot;
    if (b.inBytes) out += Rect(x, base - hIn, w, hIn, kInColour);
    if (b.outBytes) out += Rect(x, base - hIn - hOut, w, hOut, kOutColour);
    if (i % step == 0) out += Text(x + w / 2, kHeight - kBottom + 16, "middle", b.label, 12);
  }
  if (most == 0) out += Text(kWidth / 2.0, kTop + plot / 2, "middle", "no traffic in this time", 13);
  return out + "</svg>\n";
}

}  // namespace serve
