// The history's intervals: five minutes, hours, days, months and years of
// the local calendar, each named by a comparable integer code that reads as
// its start (YYYYMMDDHHMM, YYYYMMDDHH, YYYYMMDD, YYYYMM, YYYY).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

namespace history {

enum class Granularity : int { FiveMinutes = 0, Hour = 1, Day = 2, Month = 3, Year = 4 };
inline constexpr int kGranularities = 5;

// The code of the interval of `g` that holds the local time `t`.
int64_t PeriodOf(Granularity g, std::time_t t);
// The codes of the five intervals that hold `t`, five minutes first (one
// look at the local calendar for all of them).
using Periods = std::array<int64_t, kGranularities>;
Periods PeriodsOf(std::time_t t);
// The code of the same granularity's interval that holds the local
// calendar time `local` (only its year, month, day, hour and minute count).
int64_t PeriodOfLocal(Granularity g, const std::tm& local);
// A day code (YYYYMMDD) as the first (or, with last, the last) interval of
// `g` within that day; for months and years, the one that holds the day.
int64_t PeriodOfDay(Granularity g, int64_t dayCode, bool last);
// The code as people read it: "2027-01-31 10:05", "2027-01-31 10:00",
// "2027-01-31", "2027-01", "2027".
std::string PeriodText(Granularity g, int64_t code);
// The moment of the local calendar time `local` (its year to second), as
// mktime gives it, without mktime's fresh look at the time zone each call
// (which takes heap memory). A time a clock change repeats is either of its
// moments; one it skips is mktime's answer.
std::time_t MomentOfLocal(const std::tm& local);
// The day code of `t` (local time) moved back by `days` calendar days.
int64_t DayCodeDaysBefore(std::time_t t, int days);

}  // namespace history
