// The forecast: the estimate at the billing month's end and the daily
// allowances, from plain figures, and those figures from a record.
#include "accounting/forecast.h"

#include <limits>
#include <string>

#include "accounting/limits.h"
#include "core/meter_state.h"

namespace {

// value x num / den, truncated toward zero, kept within 64 bits.
int64_t Scale(int64_t value, int64_t num, int64_t den) {
  // Multiplying before dividing keeps the precision, and 128 bits hold the product: 1000 on day 10
  // of 31 gives 3100. The caller must pass a den other than 0.
  __int128 r = __int128(value) * num / den;
  if (r > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (r < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return int64_t(r);
}

Allowance AllowanceOf(const LimitUse& use, int32_t days) {
  Allowance a;
  if (use.limit == 0) return a;
  a.set = true;
  a.money = use.limit < kTrafficLimitMin;
  a.limit = use.limit;
  a.used = a.money ? use.cents : use.bytes;
  a.exceeded = IsMeasureAtLimit(a.used, use.limit);
  // A negative measure counts as nothing used, so left never exceeds the limit. With limit 5000
  // and used 2000, 3000 is left, and over 7 days perDay is 428.
  a.left = a.exceeded ? 0 : int64_t(use.limit) - (a.used < 0 ? 0 : a.used);
  a.days = days;
  a.perDay = days > 0 ? a.left / days : 0;
  return a;
}

CalendarDay DayOf(const SYSTEMTIME& t) { return CalendarDay{t.wYear, t.wMonth, t.wDay}; }

// Packs a day in the layout BillingMonthOf takes apart: 15 March 2024 is 24000 + 150 + 15 = 24165.
int32_t CodeOf(const CalendarDay& d) { return (d.year - 2000) * 1000 + d.month * 50 + d.day; }

}  // namespace

Forecast ComputeForecast(const ForecastInput& in) {
  Forecast f;
  f.period = BillingPeriodOf(in.today, in.monthStart);
  // Past this return dayNumber is at least 1, so the divisions in Scale are defined.
  if (f.period.days == 0) return f;
  f.valid = true;
  f.daysLeft = f.period.days - f.period.dayNumber;
  f.kilobytes = in.monthKilobytes;
  f.cents = in.monthCents;
  f.estimateKilobytes = Scale(in.monthKilobytes, f.period.days, f.period.dayNumber);
  f.estimateCents = Scale(in.monthCents, f.period.days, f.period.dayNumber);
  f.day = AllowanceOf(in.day, 1);
  // On day 25 of 29 daysLeft is 4 and the allowance spreads over 5 days; on the last day the
  // divisor is 1, not 0.
  f.month = AllowanceOf(in.month, f.daysLeft + 1);
  f.total = AllowanceOf(in.total, f.daysLeft + 1);
  return f;
}

ForecastInput ForecastInputOf(const MeterStateRecord& m, const SYSTEMTIME& now) {
  PeriodRoll roll = PeriodsToRoll(MakeDateCode(now), m.PeriodDate, m.monthstart);
  auto use = [&m](uint64_t limit, int32_t cost, int32_t in, int32_t out, bool ended) {
    if (ended) cost = in = out = 0;
    return LimitUse{limit, MoneyMeasure(m, cost), PaintTrafficMeasure(m, in, out)};
  };
  ForecastInput input;
  input.today = DayOf(now);
  input.monthStart = m.monthstart;
  input.day = use(DayHeldLimit(m), m.DayCost, m.DayIn, m.DayOut, roll.day);
  input.month = use(MonthHeldLimit(m), m.MonthCost, m.MonthIn, m.MonthOut, roll.month);
  input.total = use(TotalHeldLimit(m), m.TotalCost, m.TotalIn, m.TotalOut, false);
  input.monthKilobytes = input.month.bytes / 1024;
  input.monthCents = input.month.cents;
  return input;
}

void ForEachForecastFigure(const Forecast& f, const std::function<void(const char*, int64_t)>& visit) {
  // An invalid forecast has an all-zero day, which CodeOf would turn into -2000000, so 0 is
  // reported instead.
  visit("period.first", f.valid ? CodeOf(f.period.first) : 0);
  visit("period.last", f.valid ? CodeOf(f.period.last) : 0);
  visit("period.days", f.period.days);
  visit("period.day", f.period.dayNumber);
  visit("period.days_left", f.daysLeft);
  visit("so_far.kilobytes", f.kilobytes);
  visit("so_far.cents", f.cents);
  visit("estimate.kilobytes", f.estimateKilobytes);
  visit("estimate.cents", f.estimateCents);
  const std::pair<const char*, const Allowance*> limits[] = {
      {"limit.day", &f.day}, {"limit.month", &f.month}, {"limit.total", &f.total}};
  for (const auto& [prefix, a] : limits) {
    std::string p = prefix;
    // The joined name is a temporary that dies when the call returns, so a visitor that keeps
    // names must copy the text.
    visit((p + ".set").c_str(), a->set);
    visit((p + ".money").c_str(), a->money);
    visit((p + ".exceeded").c_str(), a->exceeded);
    visit((p + ".limit").c_str(), a->limit);
    visit((p + ".used").c_str(), a->used);
    visit((p + ".left").c_str(), a->left);
    visit((p + ".days").c_str(), a->days);
    visit((p + ".per_day").c_str(), a->perDay);
  }
}
