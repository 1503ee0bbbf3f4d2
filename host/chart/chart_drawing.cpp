// The chart library's one table: the chart as PNG or SVG bytes.
#include <png.h>

#include <csetjmp>

#include "host/chart/chart_calls.h"
#include "host/chart/chart_layout.h"
#include "host/chart/raster.h"
#include "host/chart/svg.h"

namespace cli {
namespace {

const ChartHostCalls* g_host = nullptr;

std::string Money(int64_t cents) { return g_host->formatMoney(cents); }

// The face the platform's text uses too, read by FreeType alone.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The chart as an 8-bit RGB PNG, drawn band by band into one small raster
// and each band's rows encoded as they are drawn: the whole image is never
// held. Compressed for speed: the chart is flat colour, so the fastest level
// on unfiltered rows costs little in size (less than with a filter) and
// most of the PNG writing time goes.
constexpr int kBandRows = 48;

struct PngOut {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngOut() { png_destroy_write_struct(&png, &info); }
};

void AppendPng(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Encodes the chart's rows; false when libpng gives up. Holds nothing that
// needs destroying, since libpng leaves it by longjmp.
bool EncodeBands(const PngOut& out, RasterBand& band, const ChartData& data, std::string* bytes) {
  if (setjmp(png_jmpbuf(out.png))) return false;
  png_set_write_fn(out.png, bytes, AppendPng, nullptr);
  png_set_IHDR(out.png, out.info, kChartWidth, kChartHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(out.png, 1);
  png_set_filter(out.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(out.png, out.info);
  for (int top = 0; top < kChartHeight; top += band.Rows()) {
    band.MoveTo(top);
    DrawChartOn(band, data, Money);
    for (int y = 0; y < band.Rows() && top + y < kChartHeight; ++y) png_write_row(out.png, band.Row(y));
  }
  png_write_end(out.png, out.info);
  return true;
}

bool DrawPng(const ChartData& data, std::string* bytes, std::string* error) {
  Glyphs glyphs;
  if (!glyphs.Open(kFontFile, error)) return false;
  PngOut out;
  out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  out.info = out.png ? png_create_info_struct(out.png) : nullptr;
  if (!out.info) {
    *error = "cannot draw the chart: out of memory";
    return false;
  }
  RasterBand band(kChartWidth, kBandRows, &glyphs);
  if (!EncodeBands(out, band, data, bytes)) {
    *error = "cannot draw the chart: the PNG could not be encoded";
    return false;
  }
  return true;
}

bool Render(const ChartData& data, bool png, std::string* bytes, std::string* error) {
  bytes->clear();
  if (png) return DrawPng(data, bytes, error);
  SvgCanvas svg(kChartWidth, kChartHeight, bytes);
  DrawChartOn(svg, data, Money);
  svg.Finish();
  return true;
}

const ChartCalls kCalls = {Render};

}  // namespace
}  // namespace cli

extern "C" __attribute__((visibility("default"))) const cli::ChartCalls* norvane_chart_calls(
    const cli::ChartHostCalls* host) {
  cli::g_host = host;
  return &cli::kCalls;
}
