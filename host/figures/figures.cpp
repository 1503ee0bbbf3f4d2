// The figures from the item's state record, by the item's own rules.
#include "host/figures/figures.h"

#include <cstdio>

#include "core/meter_state.h"
#include "host/common/text_line.h"

namespace figures {
namespace {

PeriodFigures Counters(int32_t in, int32_t out, int32_t seconds, int32_t cents) {
  PeriodFigures p;
  p.known = true;
  p.inKB = in, p.outKB = out, p.seconds = seconds, p.cents = cents;
  return p;
}

std::string FieldUtf8(const WCHAR* field, size_t capacity) {
  return today::Utf8Text(today::FieldText(field, capacity));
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
  return period >= 0 && period < kPeriodCount ? kNames[period] : "";
}

Figures ReadFigures(const ItemApi& api, MeterStateRecord& rec) {
  api.LoadSettings(rec);
  return FiguresOf(api, rec);
}

Figures FiguresOf(const ItemApi& api, const MeterStateRecord& s) {
  Figures f;
  f.interface = FieldUtf8(s.connect, kConnectChars);
  f.currency = FieldUtf8(s.currency, kCurrencyChars);
  f.periodDate = s.PeriodDate;
  f.periods[kDay] = Counters(s.DayIn, s.DayOut, s.DayDur, s.DayCost);
  f.periods[kMonth] = Counters(s.MonthIn, s.MonthOut, s.MonthDur, s.MonthCost);
  f.periods[kTotal] = Counters(s.TotalIn, s.TotalOut, s.TotalDur, s.TotalCost);
  f.limits[kDay] = Limit(api, s, api.HeldLimit(s.DayLimit, s.DayLimitMB), s.DayCost, s.DayIn, s.DayOut);
  f.limits[kMonth] = Limit(api, s, api.HeldLimit(s.MonthLimit, s.MonthLimitMB), s.MonthCost, s.MonthIn, s.MonthOut);
  f.limits[kTotal] = Limit(api, s, api.HeldLimit(s.TotalLimit, s.TotalLimitMB), s.TotalCost, s.TotalIn, s.TotalOut);
  return f;
}

double MostUsedFraction(const Figures& f) {
  double most = 0;
  for (int p = kDay; p < kPeriodCount; ++p)
    if (f.limits[p].set && f.limits[p].fraction > most) most = f.limits[p].fraction;
  return most;
}

bool AnyLimitReached(const Figures& f) {
  for (int p = kDay; p < kPeriodCount; ++p)
    if (f.limits[p].reached) return true;
  return false;
}

std::string FormatMoney(int64_t cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(cents) * 0.01);
  return text;
}

std::string FormatAmount(int64_t cents, const std::string& currency) {
  return currency.empty() ? FormatMoney(cents) : FormatMoney(cents) + " " + currency;
}

}  // namespace figures
