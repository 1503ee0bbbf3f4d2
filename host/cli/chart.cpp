// Drawing the chart: the chart library is loaded at the first chart and kept.
#include "host/cli/chart.h"

#include <dlfcn.h>
#include <unistd.h>

#include "host/chart/chart_calls.h"
#include "host/cli/library_path.h"
#include "host/cli/replace_file.h"
#include "host/figures/figures.h"

#ifndef NORVANE_CHART_LIBRARY_PATH
#define NORVANE_CHART_LIBRARY_PATH ""
#endif
#ifndef NORVANE_INSTALLED_CHART_LIBRARY
#define NORVANE_INSTALLED_CHART_LIBRARY ""
#endif

namespace cli {
namespace {

bool EndsWith(const std::string& s, const char* tail) {
  std::string t = tail;
  // The length test must come first: for a shorter `s` the unsigned subtraction would wrap and
  // `compare` would throw.
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

const ChartHostCalls kHost = {[](int64_t cents) { return figures::FormatMoney(cents); }};

// The installed library (beside the item's, relative to this program), else
// the build's.
std::string ChartLibraryPath() {
  std::string built = NORVANE_CHART_LIBRARY_PATH;
  return LibraryPath(NORVANE_INSTALLED_CHART_LIBRARY, built.empty() ? kChartLibrary : built);
}

const ChartCalls* Calls(std::string* error) {
  static const ChartCalls* calls = nullptr;
  if (calls) return calls;
  std::string path = ChartLibraryPath();
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto entry = library ? reinterpret_cast<ChartEntry>(dlsym(library, kChartCallsSymbol)) : nullptr;
  if (entry) calls = entry(&kHost);
  if (!calls) {
    const char* why = dlerror();
    *error = "the chart library cannot be loaded: " + std::string(why ? why : path);
  }
  return calls;
}

}  // namespace

bool DrawChart(const ChartData& data, const std::string& path, std::string* error) {
  bool png = EndsWith(path, ".png"), svg = EndsWith(path, ".svg");
  if (!png && !svg) {
    *error = "the chart's file must end in .png or .svg: " + path;
    return false;
  }
  const ChartCalls* calls = Calls(error);
  if (!calls) return false;
  // Drawn into memory, then written whole: a failed write leaves the old chart.
  std::string bytes;
  return calls->render(data, png, &bytes, error) && ReplaceFile(path, bytes, error);
}

}  // namespace cli
