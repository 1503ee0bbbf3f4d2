// The forecast: the billing month's estimate at its end, at the period's
// average daily rate so far (traffic and cost), and for each limit the daily
// allowance, what is left of it over the days left in its period.
// ComputeForecast is pure arithmetic over plain figures; ForecastInputOf
// takes those figures from the record, for the status command. Days are
// whole calendar days and today counts as a day gone by for the rate and as
// a day left for the allowance, so the first day's estimate is that day's
// figure over the whole period and the last day's allowance is all that is
// left.
#pragma once

#include <cstdint>
#include <functional>

#include "accounting/billing_cycle.h"
#include "ce/types.h"

struct MeterStateRecord;

// One limit with its period's measures (painting's, running session
// included).
struct LimitUse {
  uint64_t limit = 0;  // 0 off; 1..1048575 cents; from 1048576 bytes
  int64_t cents = 0;   // the period's money measure
  int64_t bytes = 0;   // the period's traffic measure
};

struct ForecastInput {
  CalendarDay today;
  int32_t monthStart = 1;      // the billing cycle day ("monthstart")
  int64_t monthKilobytes = 0;  // the billing month so far, in + out
  int64_t monthCents = 0;      // the billing month's cost so far
  LimitUse day, month, total;
};

struct Allowance {
  bool set = false;       // a limit is set (all else is 0 when not)
  bool money = false;     // the limit is money (cents), else traffic (bytes)
  bool exceeded = false;  // the measure is at or past the limit
  uint64_t limit = 0;     // cents or bytes
  int64_t used = 0;       // the measure, in the limit's unit
  int64_t left = 0;       // limit - used; 0 once reached
  int32_t days = 0;       // days left in the period, today included: the day
                          // limit 1; the month and total limits the billing
                          // month's (the total has no end of its own)
  int64_t perDay = 0;     // left / days, truncated
};

struct Forecast {
  bool valid = false;           // false when `today` is not a calendar day
  BillingPeriod period;         // the billing month: first and last day, length, today's place
  int32_t daysLeft = 0;         // days after today in the billing month
  int64_t kilobytes = 0;        // so far (the input's figures)
  int64_t cents = 0;
  int64_t estimateKilobytes = 0;  // at the period's end: so far x days / days gone by
  int64_t estimateCents = 0;
  Allowance day, month, total;
};

Forecast ComputeForecast(const ForecastInput& input);

// The figures of the record on the local day `now`, with the day and month
// counters as the next rollover leaves them (a period that has ended counts
// only the running session), so the forecast never describes a past period.
ForecastInput ForecastInputOf(const MeterStateRecord& rec, const SYSTEMTIME& now);

// Every figure of a forecast under a stable name, in a fixed order, for
// printing and JSON: "period.first" and "period.last" as DateCodes,
// "period.days", "period.day", "period.days_left", "so_far.kilobytes",
// "so_far.cents", "estimate.kilobytes", "estimate.cents", then for each of
// "limit.day", "limit.month", "limit.total" ".set", ".money", ".exceeded"
// (0 or 1), ".limit", ".used", ".left", ".days", ".per_day".
void ForEachForecastFigure(const Forecast& forecast, const std::function<void(const char* name, int64_t value)>& visit);
