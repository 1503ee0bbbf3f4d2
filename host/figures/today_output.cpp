// norvane-today's line and metrics file. The figures behind them come from
// a record of this program's own: its settings read from the folder's hive
// at the first paint and again only when they change (a reload, or the
// loaded item holding settings other than it did), its counters from the
// counter file only when a new version of it has been put in place. A
// paint in between reads no file and, once its buffers have held texts as
// long, makes no heap allocation.
#include "host/figures/today_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ce/device.h"
#include "ce/folder_reader.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "host/common/text_line.h"
#include "host/common/today_screen.h"
#include "host/figures/figures.h"
#include "host/figures/history_periods.h"
#include "host/figures/live_session.h"
#include "host/figures/prometheus.h"
#include "host/figures/session_writer.h"
#include "host/figures/waybar.h"

namespace figures {
namespace {

// The counter fields: the settings key may hold them too (read only), and
// the counter file's numbers go over what the key gave.
int32_t MeterStateRecord::* const kCounterFields[] = {
    &MeterStateRecord::PeriodDate, &MeterStateRecord::TotalCost, &MeterStateRecord::MonthCost,
    &MeterStateRecord::DayCost,    &MeterStateRecord::DayIn,     &MeterStateRecord::DayOut,
    &MeterStateRecord::DayDur,     &MeterStateRecord::TotalIn,   &MeterStateRecord::TotalOut,
    &MeterStateRecord::TotalDur,   &MeterStateRecord::MonthIn,   &MeterStateRecord::MonthOut,
    &MeterStateRecord::MonthDur,
};
constexpr size_t kCounterFieldCount = sizeof kCounterFields / sizeof kCounterFields[0];

// The settings in a record's bytes: the phone's group and the ones beyond
// it (the limit notices told, which change without a settings change, left
// out).
struct ByteRange {
  size_t begin, end;
};
constexpr ByteRange kSettingsBytes[] = {
    {offsetof(MeterStateRecord, fstop), offsetof(MeterStateRecord, PeriodDate)},
    {offsetof(MeterStateRecord, monthstart), offsetof(MeterStateRecord, LimitTold)},
    {offsetof(MeterStateRecord, DayLimitMB), offsetof(MeterStateRecord, TotalLimitMB) + sizeof(uint32_t)},
};
constexpr size_t SettingsByteCount() {
  size_t n = 0;
  for (const ByteRange& r : kSettingsBytes) n += r.end - r.begin;
  return n;
}

// The counter file's numbers take at most 191 bytes; the item ignores what
// follows them, so a longer file is read this far only (as any reader of the
// folder reads it).
constexpr size_t kCounterFileReadBytes = 64 * 1024;

struct OutputState {
  TodayOutput config;
  // Set as a new counter file is put in place, taken by the next paint.
  std::atomic<bool> countersReplaced{false};
  bool metricsWritten = false;
  bool metricsFailing = false;
  bool savedFiguresTold = false;  // config.onSavedFigures has had the figures once
  bool readFailing = false;   // the figures could not be read (said once)
  // The record the figures are worked out on, and what is due to be read
  // into it before the next figures.
  std::unique_ptr<MeterStateRecord> rec;
  bool settingsDue = true;
  bool countersDue = true;
  int32_t settingsCounters[kCounterFieldCount] = {};  // the counter fields as the settings key gave them
  // The loaded item's settings as they were at the last read.
  unsigned char itemSettings[SettingsByteCount()] = {};
  bool itemSettingsKnown = false;
  std::string counterPath;  // the counter file's host path
  std::string metricsFile;  // the metrics file's name in its folder
  Figures figures;
  // Reused: a paint costs no heap.
  std::string line, tooltip, object, metrics;
  std::unique_ptr<char[]> counterBytes;
};
OutputState g_state;

// True when the loaded item's record holds other settings than at the last
// look (it reloaded them, or its settings dialog stored new ones).
bool ItemSettingsChanged(const MeterStateRecord& item) {
  unsigned char now[SettingsByteCount()];
  const auto* bytes = reinterpret_cast<const unsigned char*>(&item);
  size_t at = 0;
  for (const ByteRange& r : kSettingsBytes) {
    std::memcpy(now + at, bytes + r.begin, r.end - r.begin);
    at += r.end - r.begin;
  }
  bool changed = !g_state.itemSettingsKnown || std::memcmp(now, g_state.itemSettings, sizeof now) != 0;
  std::memcpy(g_state.itemSettings, now, sizeof now);
  g_state.itemSettingsKnown = true;
  return changed;
}

// The folder's settings into a fresh record; the counter fields the key
// gave are kept for each later read of the counter file.
bool ReadSettings(const ItemApi& api, std::string* error) {
  ce::reader::FolderReader folder;
  auto rec = std::make_unique<MeterStateRecord>();
  if (!folder.Open(ce::device::Root(), error) || !LoadFolderSettings(api, folder, *rec, error)) return false;
  for (size_t i = 0; i < kCounterFieldCount; ++i) g_state.settingsCounters[i] = (*rec).*kCounterFields[i];
  g_state.rec = std::move(rec);
  return true;
}

// The counter file over the counter fields the key gave, as a fresh read of
// the folder takes it: without a file no counters, of a damaged file the
// numbers before the damage.
bool ReadCounters(const ItemApi& api, std::string* error) {
  MeterStateRecord& rec = *g_state.rec;
  for (size_t i = 0; i < kCounterFieldCount; ++i) rec.*kCounterFields[i] = g_state.settingsCounters[i];
  int fd = ::open(g_state.counterPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    *error = "the counters are not read: " + g_state.counterPath + ": " + std::strerror(errno);
    return false;
  }
  struct stat st{};
  size_t got = 0;
  int err = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
  if (!g_state.counterBytes) g_state.counterBytes.reset(new char[kCounterFileReadBytes]);
  while (!err && got < kCounterFileReadBytes) {
    const size_t want = kCounterFileReadBytes - got;
    ssize_t n = ::read(fd, g_state.counterBytes.get() + got, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    got += size_t(n);
    // A short read that reached the size the file had is its end: no read
    // more to be told so.
    if (size_t(n) < want && off_t(got) >= st.st_size) break;
  }
  ::close(fd);
  if (err) {
    *error = "the counters are not read: " + g_state.counterPath +
             (err == EINVAL ? std::string(" is not a regular file") : ": " + std::string(std::strerror(err)));
    return false;
  }
  api.ReadCountersFrom(rec, g_state.counterBytes.get(), got);
  return true;
}

// The figures of the device folder's settings and counters, as any reader
// beside the meter reads them, and the live session, by the loaded item's
// rules, into g_state.figures. What is due is read first; the rest comes
// from the last reads. False with a reason (no item API, a file that cannot
// be read: what failed is read again next time).
bool CurrentFigures(std::string* error) {
  const ItemApi* api = today::LoadedLibrary().api;
  if (!api) {
    *error = "the item library has no item API of this version";
    return false;
  }
  if (g_state.settingsDue) {
    if (!ReadSettings(*api, error)) return false;
    g_state.settingsDue = false;
    g_state.countersDue = true;
  }
  if (g_state.countersDue) {
    if (!ReadCounters(*api, error)) return false;
    g_state.countersDue = false;
  }
  MeterStateRecord& rec = *g_state.rec;
  Figures* f = &g_state.figures;
  FiguresInto(*api, rec, f);
  WidenFromHistory(ce::device::Root(), rec.PeriodDate, rec.monthstart, f);
  AddLiveSession(*api, rec, f);
  return true;
}

// The same, or none; the reason is told once until the reading works again.
const Figures& FiguresOrNone() {
  std::string error;
  if (CurrentFigures(&error)) {
    g_state.readFailing = false;
  } else {
    if (!g_state.readFailing) std::fprintf(stderr, "norvane-today: cannot read the figures: %s\n", error.c_str());
    g_state.readFailing = true;
    g_state.figures = Figures{};
    g_state.figures.connection = g_state.config.connection;
  }
  return g_state.figures;
}

void WriteMetrics(const Figures& f) {
  std::string error;
  PrometheusTextInto(&f, 1, &g_state.metrics);
  if (WritePrometheusFile(g_state.config.metricsDir, g_state.metricsFile, g_state.metrics, &error)) {
    g_state.metricsFailing = false;
    g_state.metricsWritten = true;
  } else if (!g_state.metricsFailing) {
    g_state.metricsFailing = true;
    std::fprintf(stderr, "norvane-today: cannot write the metrics file: %s\n", error.c_str());
  }
}

}  // namespace

void ConfigureTodayOutput(const TodayOutput& output) {
  g_state.config = output;
  g_state.countersReplaced = false;
  g_state.metricsWritten = g_state.metricsFailing = g_state.readFailing = g_state.savedFiguresTold = false;
  g_state.rec.reset();
  g_state.settingsDue = g_state.countersDue = true;
  g_state.itemSettingsKnown = false;
  g_state.figures = Figures{};
  g_state.figures.connection = output.connection;
  g_state.metricsFile = MetricsFileName(output.connection);
  if (!ce::device::MapPath(kCounterFile, &g_state.counterPath)) g_state.counterPath.clear();
  g_state.line.reserve(256), g_state.tooltip.reserve(1024), g_state.object.reserve(2048);
  g_state.metrics.reserve(8192);
}

void ReloadTodayOutput() { g_state.settingsDue = true; }

void OnCountersReplaced() {
  g_state.countersReplaced = true;
  SessionCountersReplaced();
}

bool OnTodayPaint(std::u16string_view text) {
  UpdateSessionFile();
  if (g_state.countersReplaced.exchange(false)) g_state.countersDue = true;
  const bool metrics = !g_state.config.metricsDir.empty(), listener = g_state.config.onSavedFigures != nullptr;
  if (metrics || listener || (g_state.config.printLine && g_state.config.json)) {
    const ItemApi* api = today::LoadedLibrary().api;
    if (api && ItemSettingsChanged(*api->ItemRecord())) g_state.settingsDue = true;
  }
  const bool changed = g_state.countersDue || g_state.settingsDue;
  bool savedDue = (metrics && (changed || !g_state.metricsWritten)) ||
                  (listener && (changed || !g_state.savedFiguresTold));
  bool known = false;
  if (savedDue) {
    std::string error;
    if (CurrentFigures(&error)) {
      known = true;
      if (metrics) WriteMetrics(g_state.figures);
      if (listener) g_state.config.onSavedFigures(g_state.figures, *g_state.rec);
      g_state.savedFiguresTold = true;
    } else if (metrics && !g_state.metricsFailing) {
      // Metrics of unread files would be false figures: the last ones stay.
      g_state.metricsFailing = true;
      std::fprintf(stderr, "norvane-today: cannot write the metrics file: %s\n", error.c_str());
    }
  }
  if (!g_state.config.printLine) return true;
  today::TextLineInto(text, &g_state.line);
  if (g_state.config.json) {
    const Figures& f = known ? g_state.figures : FiguresOrNone();
    WaybarLineInto(g_state.line, f, &g_state.tooltip, &g_state.object);
    std::fwrite(g_state.object.data(), 1, g_state.object.size(), stdout);
  } else {
    std::fwrite(g_state.line.data(), 1, g_state.line.size(), stdout);
  }
  std::fputc('\n', stdout);
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  bool gone = errno == EPIPE;
  std::clearerr(stdout);
  return !gone;
}

}  // namespace figures
