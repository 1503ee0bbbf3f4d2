// Drawing the chart with cairo: the chart library's one table.
#include <cairo-ft.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <png.h>

#include <algorithm>
#include <cstdio>

#include "host/chart/chart_calls.h"

namespace cli {
namespace {

const ChartHostCalls* g_host = nullptr;

struct Rgb {
  double r, g, b;
};
constexpr Rgb kIn{0.20, 0.45, 0.80}, kOut{0.95, 0.55, 0.15}, kCost{0.25, 0.62, 0.30}, kLimit{0.85, 0.10, 0.10};
constexpr Rgb kInk{0.15, 0.15, 0.20}, kGrid{0.85, 0.86, 0.90};

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void AppendPng(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// The chart as an 8-bit RGB PNG, drawn band by band into one small image
// surface (RGB24) and each band's rows encoded as they are drawn: the whole
// image is never held. Compressed for speed: the chart is flat colour, so
// the fastest level costs little in size and most of the PNG writing time
// goes.
constexpr int kBandRows = 96;

struct PngOut {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngOut() { png_destroy_write_struct(&png, &info); }
};

void Draw(cairo_t* cr, const ChartData& d);

bool DrawPng(const ChartData& data, cairo_font_face_t* face, std::string* bytes, std::string* error,
             cairo_status_t* status) {
  PngOut out;
  out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  out.info = out.png ? png_create_info_struct(out.png) : nullptr;
  cairo_surface_t* band = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kChartWidth, kBandRows);
  *status = cairo_surface_status(band);
  if (!out.info || *status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(band);
    if (!out.info) *error = "cannot draw the chart: out of memory";
    return false;
  }
  unsigned char* pixels = cairo_image_surface_get_data(band);
  const size_t stride = size_t(cairo_image_surface_get_stride(band));
  if (setjmp(png_jmpbuf(out.png))) {
    cairo_surface_destroy(band);
    *error = "cannot draw the chart: the PNG could not be encoded";
    return false;
  }
  png_set_write_fn(out.png, bytes, AppendPng, nullptr);
  png_set_IHDR(out.png, out.info, kChartWidth, kChartHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(out.png, 1);
  png_set_filter(out.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(out.png, out.info);
  // Cairo's pixels are native 32-bit words 0x00RRGGBB: B, G, R, pad in memory here.
  png_set_bgr(out.png);
  png_set_filler(out.png, 0, PNG_FILLER_AFTER);
  for (int top = 0; top < kChartHeight && *status == CAIRO_STATUS_SUCCESS; top += kBandRows) {
    cairo_t* cr = cairo_create(band);
    if (face) cairo_set_font_face(cr, face);
    cairo_translate(cr, 0, -top);
    Draw(cr, data);
    *status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(band);
    for (int y = 0; y < kBandRows && top + y < kChartHeight; ++y) png_write_row(out.png, pixels + size_t(y) * stride);
  }
  if (*status == CAIRO_STATUS_SUCCESS) png_write_end(out.png, out.info);
  cairo_surface_destroy(band);
  return *status == CAIRO_STATUS_SUCCESS;
}

void SetColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void Text(cairo_t* cr, double x, double y, const std::string& text, bool right = false) {
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  cairo_move_to(cr, right ? x - ext.x_advance : x, y);
  cairo_show_text(cr, text.c_str());
}

struct Panel {
  double top, bottom, max;
  double Y(double value) const { return bottom - (bottom - top) * (value / max); }
};

void Axis(cairo_t* cr, const Panel& p, const std::string& title, const std::string& maxLabel) {
  SetColour(cr, kGrid);
  cairo_set_line_width(cr, 1);
  for (int i = 0; i <= 4; ++i) {
    double y = p.top + (p.bottom - p.top) * i / 4.0 + 0.5;
    cairo_move_to(cr, kChartLeft, y);
    cairo_line_to(cr, kChartWidth - kChartRight, y);
  }
  cairo_stroke(cr);
  SetColour(cr, kInk);
  cairo_set_font_size(cr, 12);
  Text(cr, kChartLeft, p.top - 8, title);
  Text(cr, kChartLeft - 6, p.top + 4, maxLabel, true);
  Text(cr, kChartLeft - 6, p.bottom + 4, "0", true);
}

void Bar(cairo_t* cr, Rgb c, double x0, double x1, const Panel& p, double value) {
  if (value <= 0) return;
  SetColour(cr, c);
  double y = p.Y(value);
  cairo_rectangle(cr, x0, y, x1 - x0, p.bottom - y);
  cairo_fill(cr);
}

void LimitLine(cairo_t* cr, const Panel& p, double value) {
  SetColour(cr, kLimit);
  double dash[] = {6, 4};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, kChartLeft, p.Y(value));
  cairo_line_to(cr, kChartWidth - kChartRight, p.Y(value));
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

std::string Megabytes(double kb) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", kb / 1024);
  return text;
}

void Draw(cairo_t* cr, const ChartData& d) {
  SetColour(cr, {1, 1, 1});
  cairo_paint(cr);
  // The day limit compares with a day's bar only.
  const uint64_t limit = d.per == "day" ? d.dayLimit : 0;
  bool trafficLimit = limit >= 1048576, moneyLimit = limit > 0 && !trafficLimit;
  double maxKB = trafficLimit ? double(limit) / 1024.0 : 0, maxCents = moneyLimit ? double(limit) : 0;
  for (const ChartDay& day : d.days) {
    maxKB = std::max({maxKB, double(day.inKB), double(day.outKB)});
    maxCents = std::max(maxCents, double(day.cents));
  }
  Panel traffic{kTrafficTop, kTrafficBottom, std::max(maxKB * 1.1, 1.0)};
  Panel cost{kCostTop, kCostBottom, std::max(maxCents * 1.1, 1.0)};
  const char* dashed = " - dashed: the day limit";
  Axis(cr, traffic, "Traffic per " + d.per + ": in (blue), out (orange)" + (trafficLimit ? dashed : ""),
       Megabytes(traffic.max));
  Axis(cr, cost, "Cost per " + d.per + (d.currency.empty() ? std::string() : " (" + d.currency + ")") + (moneyLimit ? dashed : ""),
       g_host->formatMoney(int64_t(cost.max)));
  double slot = double(kChartWidth - kChartLeft - kChartRight) / double(std::max<size_t>(d.days.size(), 1));
  for (size_t i = 0; i < d.days.size(); ++i) {
    double x = kChartLeft + slot * double(i);
    Bar(cr, kIn, x + slot * 0.15, x + slot * 0.50, traffic, double(d.days[i].inKB));
    Bar(cr, kOut, x + slot * 0.50, x + slot * 0.85, traffic, double(d.days[i].outKB));
    Bar(cr, kCost, x + slot * 0.25, x + slot * 0.75, cost, double(d.days[i].cents));
    if (!d.days[i].label.empty()) {
      SetColour(cr, kInk);
      cairo_set_font_size(cr, 10);
      Text(cr, x + slot * 0.15, kCostBottom + 16, d.days[i].label);
    }
  }
  SetColour(cr, kInk);
  cairo_set_font_size(cr, 11);
  Text(cr, kChartWidth - kChartRight, kCostBottom + 34, d.range, true);
  if (trafficLimit) LimitLine(cr, traffic, double(limit) / 1024.0);
  if (moneyLimit) LimitLine(cr, cost, double(limit));
}

// The chart's face, from the font file the platform's text uses too, read
// by FreeType alone: fontconfig's configuration and caches are not loaded.
// Null when the file is not there (cairo's own choice of a sans face then).
struct Face {
  FT_Library library = nullptr;
  cairo_font_face_t* face = nullptr;
  Face() {
    FT_Face ft = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    if (FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &ft) != 0) return;
    face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    // The FreeType face lives as long as cairo's (its caches may keep it).
    static cairo_user_data_key_t key;
    if (cairo_font_face_set_user_data(face, &key, ft, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); }) !=
        CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(face);
      FT_Done_Face(ft);
      face = nullptr;
    }
  }
  ~Face() {
    cairo_font_face_destroy(face);
    cairo_debug_reset_static_data();  // cairo's caches let the face go
    if (library) FT_Done_FreeType(library);
  }
};

bool Render(const ChartData& data, bool png, std::string* bytes, std::string* error) {
  bytes->clear();
  bool drawn = true;
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  {
    Face face;
    if (png) {
      drawn = DrawPng(data, face.face, bytes, error, &status);
    } else {
      cairo_surface_t* surface = cairo_svg_surface_create_for_stream(Append, bytes, kChartWidth, kChartHeight);
      cairo_t* cr = cairo_create(surface);
      if (face.face) cairo_set_font_face(cr, face.face);
      Draw(cr, data);
      cairo_destroy(cr);
      cairo_surface_finish(surface);
      status = cairo_surface_status(surface);
      cairo_surface_destroy(surface);
    }
  }
  // The text's font caches go with the chart: the program draws one.
  FcFini();
  if (status != CAIRO_STATUS_SUCCESS) {
    *error = "cannot draw the chart: " + std::string(cairo_status_to_string(status));
    return false;
  }
  return drawn;
}

const ChartCalls kCalls = {Render};

}  // namespace
}  // namespace cli

extern "C" __attribute__((visibility("default"))) const cli::ChartCalls* norvane_chart_calls(
    const cli::ChartHostCalls* host) {
  cli::g_host = host;
  return &cli::kCalls;
}
