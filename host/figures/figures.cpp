// The figures from the item's state record, by the item's own rules.
#include "host/figures/figures.h"

#include <cstdio>

#include "ce/registry.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "core/settings.h"
#include "host/common/text_line.h"
#include "host/figures/append_text.h"

namespace figures {
namespace {

// The counter file's sixteen numbers take at most 191 bytes; the item
// ignores what follows them, so a longer file is read this far only.
constexpr size_t kCounterFileReadBytes = 64 * 1024;

// The settings key of the folder's hive as the item's view of its values.
LONG QueryFolderSetting(const void* folder, LPCWSTR name, BYTE* data, DWORD* size) {
  return static_cast<const ce::reader::FolderReader*>(folder)->QueryValue(HKEY_CURRENT_USER, kSettingsKey, name, data,
                                                                         size);
}

// Turns the item's global MeterState record into a Figures value that callers can keep.
// ReadFigures empties the record's figures, has LoadSettings fill them again, and then copies out
// the texts, the counters and the limits for day, month and total. The session entry is left
// unknown, since nothing here reads a running session. Because the record is shared by the whole
// process, each call replaces the figures it held before.
PeriodFigures Counters(int32_t in, int32_t out, int32_t seconds, int32_t cents) {
  PeriodFigures p;
  p.known = true;
  p.inKB = in, p.outKB = out, p.seconds = seconds, p.cents = cents;
  return p;
}

void FieldUtf8(const WCHAR* field, size_t capacity, std::string* out) {
  today::Utf8TextInto(today::FieldText(field, capacity), out);
}

LimitFigures Limit(const ItemApi& api, const MeterStateRecord& rec, uint64_t stored, int32_t cost, int32_t in,
                   int32_t out) {
  LimitFigures l;
  l.stored = stored;
  l.set = stored != 0;
  l.money = stored < kTrafficLimitMin;
  l.used = l.money ? api.MoneyMeasure(rec, cost) : api.PaintTrafficMeasure(rec, in, out);
  l.reached = api.IsMeasureAtLimit(l.used, stored);
  if (l.set) l.fraction = l.used <= 0 ? 0.0 : double(l.used) / double(stored);
  return l;
}

}  // namespace

const char* PeriodName(int period) {
  static const char* const kNames[] = {"session", "day", "month", "total"};
  // A number outside the enum gives an empty name instead of a read past the table.
  return period >= 0 && period < kPeriodCount ? kNames[period] : "";
}

bool LoadFolderSettings(const ItemApi& api, ce::reader::FolderReader& folder, MeterStateRecord& rec,
                        std::string* error) {
  if (!folder.LoadHive(HKEY_CURRENT_USER, error)) return false;
  const SettingValues values{&folder, QueryFolderSetting};
  api.LoadSettingsFrom(rec, folder.HasKey(HKEY_CURRENT_USER, kSettingsKey) ? &values : nullptr);
  return true;
}

bool ReadFolderRecord(const ItemApi& api, ce::reader::FolderReader& folder, MeterStateRecord& rec,
                      std::string* error, std::string* warning) {
  if (!LoadFolderSettings(api, folder, rec, error)) return false;
  std::string bytes;
  switch (folder.ReadFile(kCounterFile, kCounterFileReadBytes, &bytes, error, true)) {
    case ce::reader::FileRead::Read: break;
    case ce::reader::FileRead::Absent: return true;
    default: *error = "the counters are not read: " + *error; return false;
  }
  if (!api.ReadCountersFrom(rec, bytes.data(), bytes.size()) && warning)
    *warning = folder.Root() + "/windows/nv.need is damaged: only the figures before the damage are read";
  return true;
}

bool ReadFigures(const ItemApi& api, ce::reader::FolderReader& folder, MeterStateRecord& rec, Figures* f,
                 std::string* error) {
  if (!ReadFolderRecord(api, folder, rec, error)) return false;
  *f = FiguresOf(api, rec);
  return true;
}

Figures FiguresOf(const ItemApi& api, const MeterStateRecord& s) {
  Figures f;
  FiguresInto(api, s, &f);
  return f;
}

void FiguresInto(const ItemApi& api, const MeterStateRecord& s, Figures* f) {
  FieldUtf8(s.connect, kConnectChars, &f->interface);
  FieldUtf8(s.currency, kCurrencyChars, &f->currency);
  f->running = false;
  f->periodDate = s.PeriodDate;
  f->periods[kSession] = PeriodFigures{};
  f->periods[kDay] = Counters(s.DayIn, s.DayOut, s.DayDur, s.DayCost);
  f->periods[kMonth] = Counters(s.MonthIn, s.MonthOut, s.MonthDur, s.MonthCost);
  f->periods[kTotal] = Counters(s.TotalIn, s.TotalOut, s.TotalDur, s.TotalCost);
  f->limits[kSession] = LimitFigures{};
  f->limits[kDay] = Limit(api, s, api.HeldLimit(s.DayLimit, s.DayLimitMB), s.DayCost, s.DayIn, s.DayOut);
  f->limits[kMonth] = Limit(api, s, api.HeldLimit(s.MonthLimit, s.MonthLimitMB), s.MonthCost, s.MonthIn, s.MonthOut);
  f->limits[kTotal] = Limit(api, s, api.HeldLimit(s.TotalLimit, s.TotalLimitMB), s.TotalCost, s.TotalIn, s.TotalOut);
}

double MostUsedFraction(const Figures& f) {
  double most = 0;
  // Starts at kDay because the session has no limit. The result is not capped at 1.
  for (int p = kDay; p < kPeriodCount; ++p)
    if (f.limits[p].set && f.limits[p].fraction > most) most = f.limits[p].fraction;
  return most;
}

bool AnyLimitReached(const Figures& f) {
  for (int p = kDay; p < kPeriodCount; ++p)
    if (f.limits[p].reached) return true;
  return false;
}

std::string FormatAmount(int64_t cents, const std::string& currency) {
  std::string text;
  AppendAmount(cents, currency, &text);
  return text;
}

void AppendAmount(int64_t cents, const std::string& currency, std::string* out) {
  AppendFormat(out, "%.2f", double(cents) * 0.01);
  if (!currency.empty()) out->append(" ").append(currency);
}

}  // namespace figures
