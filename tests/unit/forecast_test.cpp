// The forecast: the billing month's estimate at its end and each limit's
// daily allowance, as a table of days and figures; and the figures it takes
// from the state record.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "accounting/forecast.h"
#include "core/meter_state.h"
#include "support/meter_state_reset.h"

namespace {

// ComputeForecast turns a ForecastInput, the date, the month's figures and the use of three
// limits, into estimates and daily allowances, and the first tests give it inputs written by hand.
// Another test fills the global MeterState and checks what ForecastInputOf reads from it for a
// given time. The last passes a result through ForEachForecastFigure and checks the names, order
// and values it hands out.
constexpr uint32_t kMB = 1048576;

TEST(Forecast, EstimatesAndAllowances) {
  struct Case {
    const char* name;
    CalendarDay today;
    int32_t monthStart;
    int64_t kb, cents;
    // Each LimitUse is the limit, the cents used and the bytes used; the size of the limit decides
    // which of the two counts. Empty braces mean no limit.
    LimitUse day, month, total;
    // The period's length, today's place; the estimates.
    int32_t days, dayNumber;
    int64_t estimateKb, estimateCents;
    // The month limit's allowance: set, exceeded, left, days, per day.
    bool monthSet, monthExceeded;
    int64_t monthLeft;
    int32_t monthDays;
    int64_t monthPerDay;
  };
  const Case cases[] = {
      {"first day of a 28-day period: the day's figure over all 28", {2009, 2, 1}, 1, 1000, 50,
       {}, {500, 50, 0}, {}, 28, 1, 28000, 1400, true, false, 450, 28, 16},
      {"last day of a 31-day period: the estimate is the figure; all that is left is for today", {2008, 1, 31}, 1,
       31000, 310, {}, {100 * kMB, 0, 30 * int64_t(kMB)}, {}, 31, 31, 31000, 310, true, false, 70 * int64_t(kMB), 1,
       70 * int64_t(kMB)},
      {"middle of a 28-day period", {2009, 2, 14}, 1, 1400, 140, {}, {100 * kMB, 0, 50 * int64_t(kMB)}, {}, 28, 14,
       2800, 280, true, false, 50 * int64_t(kMB), 15, 50 * int64_t(kMB) / 15},
      {"a 31-day billing month from the 14th", {2008, 1, 20}, 14, 700, 7, {}, {}, {}, 31, 7, 3100, 31, false, false,
       0, 0, 0},
      {"a limit already exceeded", {2008, 2, 10}, 1, 500, 600, {}, {500, 600, 0}, {}, 29, 10, 1450, 1740, true, true,
       0, 20, 0},
      {"no limit", {2008, 2, 10}, 1, 0, 0, {}, {}, {}, 29, 10, 0, 0, false, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForecastInput in;
    in.today = c.today;
    in.monthStart = c.monthStart;
    in.monthKilobytes = c.kb;
    in.monthCents = c.cents;
    in.day = c.day;
    in.month = c.month;
    in.total = c.total;
    Forecast f = ComputeForecast(in);
    EXPECT_TRUE(f.valid);
    EXPECT_EQ(f.period.days, c.days);
    EXPECT_EQ(f.period.dayNumber, c.dayNumber);
    EXPECT_EQ(f.daysLeft, c.days - c.dayNumber);
    // The estimate is the figure so far times the period's days over today's place in it: 1400 KB
    // on day 14 of 28 gives 1400 * 28 / 14 = 2800.
    EXPECT_EQ(f.estimateKilobytes, c.estimateKb);
    EXPECT_EQ(f.estimateCents, c.estimateCents);
    EXPECT_EQ(f.month.set, c.monthSet);
    EXPECT_EQ(f.month.exceeded, c.monthExceeded);
    EXPECT_EQ(f.month.left, c.monthLeft);
    // Unlike daysLeft, the allowance's days include today: day 14 of 28 has 14 days left but
    // spreads the rest over 15. An unset limit gives 0 here.
    EXPECT_EQ(f.month.days, c.monthDays);
    // The division drops the remainder: 450 cents over 28 days is 16 a day. An exceeded limit has
    // nothing left, so its allowance is 0.
    EXPECT_EQ(f.month.perDay, c.monthPerDay);
    EXPECT_FALSE(f.day.set);
    EXPECT_FALSE(f.total.set);
  }
}

TEST(Forecast, DayAndTotalAllowances) {
  ForecastInput in;
  in.today = {2008, 2, 20};  // day 20 of 29: 10 days left, today included
  // A day limit has only today to spread over, so the whole rest, 10 - 4 = 6 MB, is the allowance.
  in.day = {10 * kMB, 0, 4 * int64_t(kMB)};
  // The total limit is spread over what remains of the billing month: 10000 - 2500 = 7500 cents
  // over 10 days is 750 a day.
  in.total = {10000, 2500, 0};
  Forecast f = ComputeForecast(in);
  EXPECT_TRUE(f.day.set);
  EXPECT_FALSE(f.day.money);
  EXPECT_EQ(f.day.used, 4 * int64_t(kMB));
  EXPECT_EQ(f.day.days, 1);
  EXPECT_EQ(f.day.perDay, 6 * int64_t(kMB));
  EXPECT_TRUE(f.total.money);
  EXPECT_EQ(f.total.left, 7500);
  EXPECT_EQ(f.total.days, 10);
  EXPECT_EQ(f.total.perDay, 750);
}

TEST(Forecast, EdgesOfTheFigures) {
  ForecastInput in;
  in.today = {2009, 2, 29};  // no such day
  EXPECT_FALSE(ComputeForecast(in).valid);

  in.today = {2008, 2, 1};
  // On day 1 of 29 the estimate would be 29 times 2^62, so it is held at INT64_MAX instead of
  // wrapping.
  in.monthCents = int64_t(1) << 62;  // the estimate stays within 64 bits
  in.month = {300, -50, 0};          // a negative measure: below the limit, all of it left
  Forecast f = ComputeForecast(in);
  EXPECT_EQ(f.estimateCents, INT64_MAX);
  EXPECT_FALSE(f.month.exceeded);
  EXPECT_EQ(f.month.left, 300);
}

TEST(Forecast, FiguresFromTheState) {
  ResetMeterState();
  MeterStateRecord& m = rec;
  m.monthstart = 14;
  m.PeriodDate = 8070;  // 20 January 2008
  m.MonthIn = 1000;
  m.MonthOut = 24;
  m.MonthCost = 300;
  m.DayIn = 10;
  m.DayCost = 5;
  m.DayLimit = 100;
  m.MonthLimit = 2 * kMB;
  m.Connected = 1;
  m.SessionIn = 2048;
  m.SessionCost = 20;
  SYSTEMTIME now{2008, 2, 5, 1, 9, 0, 0, 0};  // 1 February: same billing month, a new day
  ForecastInput in = ForecastInputOf(rec, now);
  EXPECT_EQ(in.monthStart, 14);
  EXPECT_EQ(in.monthKilobytes, 1026);
  EXPECT_EQ(in.monthCents, 320);
  EXPECT_EQ(in.day.cents, 20);  // the day has ended: only the session
  EXPECT_EQ(in.month.bytes, 1026 * 1024);

  now.wDay = 14;  // the billing month has ended too
  in = ForecastInputOf(rec, now);
  EXPECT_EQ(in.monthKilobytes, 2);
  EXPECT_EQ(in.monthCents, 20);
}

TEST(Forecast, NamedFigures) {
  ForecastInput in;
  in.today = {2008, 2, 14};
  in.monthStart = 14;
  in.monthKilobytes = 100;
  in.month = {500, 100, 0};
  std::map<std::string, int64_t> figures;
  std::vector<std::string> order;
  ForEachForecastFigure(ComputeForecast(in), [&](const char* name, int64_t v) {
    figures[name] = v;
    // The map sorts by name, so the order of the calls is kept separately.
    order.push_back(name);
  });
  // Nine figures describe the period and the estimates, and each of the three limits adds eight,
  // 33 in all.
  EXPECT_EQ(order.size(), 9u + 3 * 8);
  EXPECT_EQ(order.front(), "period.first");
  EXPECT_EQ(figures["period.first"], 8114);
  // These date numbers are not a running count of days: first and last lie 49 apart although the
  // period has 29 days, so its length can't be had by subtracting them.
  EXPECT_EQ(figures["period.last"], 8163);
  EXPECT_EQ(figures["period.days"], 29);
  EXPECT_EQ(figures["estimate.kilobytes"], 2900);
  EXPECT_EQ(figures["limit.month.money"], 1);
  EXPECT_EQ(figures["limit.month.left"], 400);
  EXPECT_EQ(figures["limit.month.per_day"], 400 / 29);
  EXPECT_EQ(figures["limit.day.set"], 0);
}

}  // namespace
