// norvane-today's line and metrics file.
#include "host/figures/today_output.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "ce/device.h"
#include "ce/folder_reader.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "host/figures/figures.h"
#include "host/figures/history_periods.h"
#include "host/figures/live_session.h"
#include "host/figures/prometheus.h"
#include "host/figures/session_writer.h"
#include "host/common/text_line.h"
#include "host/common/today_screen.h"
#include "host/figures/waybar.h"

namespace figures {
namespace {

TodayOutput g_output;
// Set as a new counter file is put in place, taken by the next paint.
std::atomic<bool> g_countersReplaced{false};
bool g_metricsWritten = false;
bool g_metricsFailing = false;
bool g_savedFiguresTold = false;  // onSavedFigures has had the figures once

// The figures of the device folder's files, read as any reader beside the
// meter reads them, and the live session, on a record of this program's
// own, by the loaded item's rules. False with a reason (no item API, a
// file that cannot be read). `rec`: the caller's record they are read into.
bool CurrentFigures(Figures* f, MeterStateRecord& rec, std::string* error) {
  const ItemApi* api = today::LoadedLibrary().api;
  if (!api) {
    *error = "the item library has no item API of this version";
    return false;
  }
  ce::reader::FolderReader folder;
  if (!folder.Open(ce::device::Root(), error) || !ReadFigures(*api, folder, rec, f, error)) return false;
  WidenFromHistory(ce::device::Root(), rec.PeriodDate, rec.monthstart, f);
  f->connection = g_output.connection;
  AddLiveSession(*api, rec, f);
  return true;
}

// The same, or none; the reason is told once until the reading works again.
Figures FiguresOrNone() {
  static bool failing = false;
  Figures f;
  std::string error;
  MeterStateRecord rec;
  if (CurrentFigures(&f, rec, &error)) {
    failing = false;
  } else {
    if (!failing) std::fprintf(stderr, "norvane-today: cannot read the figures: %s\n", error.c_str());
    failing = true;
    f = Figures{};
    f.connection = g_output.connection;
  }
  return f;
}

void WriteMetrics(const Figures& f) {
  std::string error;
  if (WritePrometheusFile(g_output.metricsDir, MetricsFileName(g_output.connection), PrometheusText(f), &error)) {
    g_metricsFailing = false;
    g_metricsWritten = true;
  } else if (!g_metricsFailing) {
    g_metricsFailing = true;
    std::fprintf(stderr, "norvane-today: cannot write the metrics file: %s\n", error.c_str());
  }
}

}  // namespace

void ConfigureTodayOutput(const TodayOutput& output) {
  g_output = output;
  g_countersReplaced = false;
  g_metricsWritten = g_metricsFailing = g_savedFiguresTold = false;
}

void OnCountersReplaced() {
  g_countersReplaced = true;
  SessionCountersReplaced();
}

bool OnTodayPaint(std::u16string_view text) {
  UpdateSessionFile();
  bool metrics = !g_output.metricsDir.empty(), listener = g_output.onSavedFigures != nullptr;
  bool metricsDue = (metrics || listener) && (g_countersReplaced.exchange(false) || (metrics && !g_metricsWritten) ||
                                              (listener && !g_savedFiguresTold));
  Figures f;
  if (metricsDue) {
    std::string error;
    MeterStateRecord rec;
    if (CurrentFigures(&f, rec, &error)) {
      if (metrics) WriteMetrics(f);
      if (listener) g_output.onSavedFigures(f, rec);
      g_savedFiguresTold = true;
    } else if (metrics && !g_metricsFailing) {
      // Metrics of unread files would be false figures: the last ones stay.
      g_metricsFailing = true;
      std::fprintf(stderr, "norvane-today: cannot write the metrics file: %s\n", error.c_str());
    }
  }
  if (!g_output.printLine) return true;
  static std::string line;  // reused: a paint's line costs no heap
  today::TextLineInto(text, &line);
  if (g_output.json) {
    if (!metricsDue) f = FiguresOrNone();
    std::string object = WaybarLine(line, f);
    std::fwrite(object.data(), 1, object.size(), stdout);
  } else {
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  std::fputc('\n', stdout);
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  bool gone = errno == EPIPE;
  std::clearerr(stdout);
  return !gone;
}

}  // namespace figures
