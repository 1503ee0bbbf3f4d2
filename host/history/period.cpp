// The history's interval codes in the local calendar.
#include "host/history/period.h"

#include <cstdio>

namespace history {

int64_t PeriodOfLocal(Granularity g, const std::tm& local) {
  const int64_t year = local.tm_year + 1900, month = local.tm_mon + 1, day = local.tm_mday;
  const int64_t dayCode = year * 10000 + month * 100 + day;
  switch (g) {
    case Granularity::FiveMinutes: return (dayCode * 100 + local.tm_hour) * 100 + local.tm_min / 5 * 5;
    case Granularity::Hour: return dayCode * 100 + local.tm_hour;
    case Granularity::Day: return dayCode;
    case Granularity::Month: return year * 100 + month;
    case Granularity::Year: return year;
  }
  return dayCode;
}

int64_t PeriodOf(Granularity g, std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return PeriodOfLocal(g, local);
}

Periods PeriodsOf(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  Periods codes{};
  for (int g = 0; g < kGranularities; ++g) codes[g] = PeriodOfLocal(Granularity(g), local);
  return codes;
}

int64_t PeriodOfDay(Granularity g, int64_t dayCode, bool last) {
  switch (g) {
    case Granularity::FiveMinutes: return dayCode * 10000 + (last ? 2355 : 0);
    case Granularity::Hour: return dayCode * 100 + (last ? 23 : 0);
    case Granularity::Day: return dayCode;
    case Granularity::Month: return dayCode / 100;
    case Granularity::Year: return dayCode / 10000;
  }
  return dayCode;
}

std::string PeriodText(Granularity g, int64_t c) {
  char text[32];
  auto n = [](int64_t v) { return static_cast<long long>(v); };
  switch (g) {
    case Granularity::FiveMinutes:
      std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld", n(c / 100000000), n(c / 1000000 % 100),
                    n(c / 10000 % 100), n(c / 100 % 100), n(c % 100));
      break;
    case Granularity::Hour:
      std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:00", n(c / 1000000), n(c / 10000 % 100),
                    n(c / 100 % 100), n(c % 100));
      break;
    case Granularity::Day:
      std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", n(c / 10000), n(c / 100 % 100), n(c % 100));
      break;
    case Granularity::Month: std::snprintf(text, sizeof text, "%04lld-%02lld", n(c / 100), n(c % 100)); break;
    case Granularity::Year: std::snprintf(text, sizeof text, "%04lld", n(c)); break;
  }
  return text;
}

namespace {

bool SameFields(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

}  // namespace

std::time_t MomentOfLocal(const std::tm& local) {
  static thread_local long offset = 0;  // the zone's offset found last
  std::tm asUtc = local;
  const std::time_t utc = timegm(&asUtc);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::time_t guess = utc - offset;
    std::tm back{};
    localtime_r(&guess, &back);
    if (SameFields(back, local)) return guess;
    offset = back.tm_gmtoff;
  }
  std::tm copy = local;
  copy.tm_isdst = -1;
  return std::mktime(&copy);
}

int64_t DayCodeDaysBefore(std::time_t t, int days) {
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_mday -= days;
  local.tm_hour = 12;  // away from a daylight-saving change at midnight
  local.tm_isdst = -1;
  std::time_t moved = std::mktime(&local);
  return PeriodOf(Granularity::Day, moved);
}

}  // namespace history
