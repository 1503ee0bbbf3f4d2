// The billing cycle: the month counters' period begins on the "monthstart"
// day of every month (1 to 28, so every month has that day). A day belongs
// to the period that began on the latest such day on or before it; with 1
// the period is the calendar month and the rollover is the phone's own.
#pragma once

#include <cstdint>

// The month number of the billing period that the day `code` (a DateCode)
// belongs to. With `monthStart` 1 it is the code's own month,
// (code % 1000) / 50, whatever the code holds; otherwise a day before the
// start day belongs to the previous month (January's to December). A code
// whose month is not 1 to 12 (PeriodDate 0) keeps its month, so it never
// matches a real one.
int32_t BillingMonthOf(int32_t code, int32_t monthStart);

// What the fifth tick's rollover resets on the day `today` for counters of
// `periodDate`: the day counters when today is later, and the month counters
// too when the two days' billing months differ (the month numbers alone, as
// the phone compares them, not the years).
struct PeriodRoll {
  bool day = false;
  bool month = false;
};
PeriodRoll PeriodsToRoll(int32_t today, int32_t periodDate, int32_t monthStart);

/* The calendar of a billing period, for the forecast */

struct CalendarDay {
  int32_t year = 0;
  int32_t month = 0;  // 1..12
  int32_t day = 0;    // 1..31
};

struct BillingPeriod {
  CalendarDay first;      // the start day
  CalendarDay last;       // the day before the next start day
  int32_t days = 0;       // its length: 28 to 31; 0 for an invalid day
  int32_t dayNumber = 0;  // the given day's place in it: 1 on the first day
};

// True for a real calendar day (Gregorian; years 1 to 9999).
bool IsCalendarDay(const CalendarDay& day);
// The billing period that `day` belongs to; all zero when `day` is not a
// calendar day. `monthStart` is normalised first.
BillingPeriod BillingPeriodOf(const CalendarDay& day, int32_t monthStart);
