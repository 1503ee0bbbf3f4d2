// Drawing the chart with cairo: the chart library's one table.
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

// The image surface (RGB24) as an 8-bit RGB PNG, compressed for speed: the
// chart is flat colour, so the fastest level costs little in size and most
// of cairo's own PNG writing time (its default level) goes.
bool EncodePng(cairo_surface_t* surface, std::string* bytes, std::string* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    *error = "cannot draw the chart: out of memory";
    return false;
  }
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = "cannot draw the chart: the PNG could not be encoded";
    return false;
  }
  png_set_write_fn(png, bytes, AppendPng, nullptr);
  png_set_IHDR(png, info, kChartWidth, kChartHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  // Cairo's pixels are native 32-bit words 0x00RRGGBB: B, G, R, pad in memory here.
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < kChartHeight; ++y) png_write_row(png, pixels + size_t(y) * size_t(stride));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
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

bool Render(const ChartData& data, bool png, std::string* bytes, std::string* error) {
  bytes->clear();
  cairo_surface_t* surface = png ? cairo_image_surface_create(CAIRO_FORMAT_RGB24, kChartWidth, kChartHeight)
                                 : cairo_svg_surface_create_for_stream(Append, bytes, kChartWidth, kChartHeight);
  cairo_t* cr = cairo_create(surface);
  Draw(cr, data);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_status_t status = cairo_surface_status(surface);
  bool encoded = true;
  if (png && status == CAIRO_STATUS_SUCCESS) encoded = EncodePng(surface, bytes, error);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  // The text's font caches go with the chart: the program draws one.
  cairo_debug_reset_static_data();
  FcFini();
  if (status != CAIRO_STATUS_SUCCESS) {
    *error = "cannot draw the chart: " + std::string(cairo_status_to_string(status));
    return false;
  }
  return encoded;
}

const ChartCalls kCalls = {Render};

}  // namespace
}  // namespace cli

extern "C" __attribute__((visibility("default"))) const cli::ChartCalls* norvane_chart_calls(
    const cli::ChartHostCalls* host) {
  cli::g_host = host;
  return &cli::kCalls;
}
