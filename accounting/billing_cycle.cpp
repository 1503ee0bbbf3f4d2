// The billing cycle: which billing month a day belongs to, what the rollover
// resets, and the calendar span of a billing period.
#include "accounting/billing_cycle.h"

#include <chrono>

#include "core/extension_settings.h"

namespace {

namespace chr = std::chrono;

chr::year_month_day Ymd(const CalendarDay& d) {
  return chr::year_month_day{chr::year{d.year}, chr::month{unsigned(d.month)}, chr::day{unsigned(d.day)}};
}

CalendarDay Calendar(const chr::year_month_day& d) {
  return CalendarDay{int32_t(d.year()), int32_t(unsigned(d.month())), int32_t(unsigned(d.day()))};
}

}  // namespace

int32_t BillingMonthOf(int32_t code, int32_t monthStart) {
  // The last three digits hold month x 50 + day: 24160 leaves 160, so month 3 and, by % 50, day
  // 10. With monthStart 15 the result is 2.
  int32_t month = (code % 1000) / 50;
  if (monthStart <= 1 || month < 1 || month > 12) return month;
  if (code % 50 >= monthStart) return month;
  return month == 1 ? 12 : month - 1;
}

PeriodRoll PeriodsToRoll(int32_t today, int32_t periodDate, int32_t monthStart) {
  PeriodRoll roll;
  // Subtracted in 64 bits so no two codes can overflow. An equal or earlier today resets nothing,
  // so month is never set without day.
  if (int64_t(today) - int64_t(periodDate) <= 0) return roll;
  roll.day = true;
  roll.month = BillingMonthOf(today, monthStart) != BillingMonthOf(periodDate, monthStart);
  return roll;
}

bool IsCalendarDay(const CalendarDay& day) {
  // Ranges are tested first because chrono's narrow fields may not keep an oversized value; ok()
  // then rejects days such as 30 February.
  if (day.year < 1 || day.year > 9999 || day.month < 1 || day.month > 12 || day.day < 1 || day.day > 31) return false;
  return Ymd(day).ok();
}

BillingPeriod BillingPeriodOf(const CalendarDay& day, int32_t monthStart) {
  BillingPeriod period;
  if (!IsCalendarDay(day)) return period;
  const unsigned start = unsigned(NormalMonthStart(monthStart));
  chr::year_month ym = chr::year{day.year} / chr::month{unsigned(day.month)};
  // 10 March 2024 with start 15 steps back to February: first is 15 February, next 15 March, days
  // 29 and dayNumber 24 + 1 = 25. January steps into the previous year's December.
  if (unsigned(day.day) < start) ym -= chr::months{1};
  const chr::sys_days first{ym / chr::day{start}};
  const chr::sys_days next{(ym + chr::months{1}) / chr::day{start}};
  period.first = Calendar(chr::year_month_day{first});
  period.last = Calendar(chr::year_month_day{next - chr::days{1}});
  period.days = int32_t((next - first).count());
  period.dayNumber = int32_t((chr::sys_days{Ymd(day)} - first).count()) + 1;
  return period;
}
