// The billing cycle: which billing month a day belongs to, what the rollover
// resets with a billing cycle day, the calendar span of a period, and how
// "monthstart" and "warnat" are loaded.
#include <gtest/gtest.h>

#include "accounting/billing_cycle.h"
#include "accounting/tick.h"
#include "ce/registry.h"
#include "core/extension_settings.h"
#include "core/meter_state.h"
#include "core/settings.h"
#include "support/device_fixture.h"
#include "support/meter_state_reset.h"

namespace {

// A day code is the year's part times 1000, plus month times 50, plus day: 8103 is 2008, 2 * 50 +
// 3, so 3 February. A day before the start day belongs to the month before: with start 14, 8113
// gives 1 and 8114 gives 2, and 8063 (13 January) gives 12. In 8700 the month part is 14 and the
// day 0, yet the result stays 14 instead of stepping back.
TEST(BillingCycle, MonthOfADay) {
  struct { int32_t code, start, month; } cases[] = {
      {8103, 1, 2},    {8151, 1, 3},    {8113, 14, 1},  {8114, 14, 2},   // 13 and 14 February 2008
      {8051, 14, 12},  {8063, 14, 12},  {8064, 14, 1},                   // January before the 14th: December's
      {9127, 28, 1},   {9128, 28, 2},   {8631, 28, 12}, {8627, 28, 11},  // short February; December
      {0, 14, 0},      {0, 1, 0},                                        // PeriodDate 0 matches no month
      {-5, 14, 0},     {8700, 14, 14},                                   // damaged codes keep their month
  };
  for (auto c : cases) EXPECT_EQ(BillingMonthOf(c.code, c.start), c.month) << c.code << " start " << c.start;
}

// With "monthstart" 1 the rollover is the phone's own: these are its cases.
TEST(BillingCycle, RolloverWithTheFirstIsThePhones) {
  // The month rolls when the two billing months differ, whatever the year: 8103 to 9103 is
  // February to February and rolls only the day. An earlier today, 8102, rolls nothing. A period
  // of 0 rolls both, and the last case sets the ends of the 32-bit range against each other.
  struct { int32_t period, today; bool day, month; } cases[] = {
      {8103, 8103, false, false}, {8103, 8104, true, false}, {8103, 8151, true, true},
      {8103, 9103, true, false},  {8103, 8102, false, false}, {0, 8103, true, true},
      {7631, 8051, true, true},   {-2147483647 - 1, 2147483647, true, true},
  };
  for (auto c : cases) {
    PeriodRoll roll = PeriodsToRoll(c.today, c.period, 1);
    EXPECT_EQ(roll.day, c.day) << c.period << " -> " << c.today;
    EXPECT_EQ(roll.month, c.month) << c.period << " -> " << c.today;
  }
}

TEST(BillingCycle, RolloverOnTheBillingDay) {
  // With start 14, 8070 (20 January) and 8113 (13 February) both belong to month 1, so nothing
  // rolls until 8114. Likewise 8620 (20 December) and 9052 (2 January) both belong to month 12. A
  // period of 0 has month 0, which differs from every real month.
  struct { const char* name; int32_t start, period, today; bool month; } cases[] = {
      {"14: across the month's end", 14, 8070, 8101, false},
      {"14: the last day of the period", 14, 8070, 8113, false},
      {"14: the billing day", 14, 8070, 8114, true},
      {"14: across the year's end", 14, 8620, 9052, false},
      {"14: January's billing day", 14, 8620, 9064, true},
      {"14: a session closed on the 13th, seen on the 14th", 14, 9113, 9114, true},
      {"28: the short month's 27th", 28, 9080, 9127, false},
      {"28: the short month's 28th", 28, 9080, 9128, true},
      {"28: December into January", 28, 8630, 9055, false},
      {"28: never closed", 28, 0, 8103, true},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    PeriodRoll roll = PeriodsToRoll(c.today, c.period, c.start);
    // Every case goes to a later day, so the day rolls even where the month does not.
    EXPECT_TRUE(roll.day);
    EXPECT_EQ(roll.month, c.month);
  }
}

TEST(BillingCycle, RollPeriodsFollowsMonthstart) {
  ResetMeterState();
  rec.monthstart = 14;
  rec.PeriodDate = 8070;  // 20 January 2008
  rec.DayIn = rec.MonthIn = rec.TotalIn = 5;
  RollPeriods(rec, 8101);             // 1 February
  EXPECT_EQ(rec.DayIn, 0);
  EXPECT_EQ(rec.MonthIn, 5);
  RollPeriods(rec, 8114);             // 14 February
  EXPECT_EQ(rec.MonthIn, 0);
  EXPECT_EQ(rec.TotalIn, 5);
  EXPECT_EQ(rec.PeriodDate, 8070);
}

TEST(BillingCycle, PeriodSpan) {
  // `first` and `last` are both inside the period, and `number` counts from 1. For 5 January 2009
  // with start 14 the period opens on 14 December: 18 days of December and 5 of January make day
  // 23, and 18 + 13 make 31 days in all.
  struct {
    CalendarDay day;
    int32_t start;
    CalendarDay first, last;
    int32_t days, number;
  } cases[] = {
      {{2008, 2, 3}, 1, {2008, 2, 1}, {2008, 2, 29}, 29, 3},       // leap February
      {{2009, 2, 28}, 1, {2009, 2, 1}, {2009, 2, 28}, 28, 28},     // last day of a 28-day period
      {{2008, 2, 13}, 14, {2008, 1, 14}, {2008, 2, 13}, 31, 31},
      {{2008, 2, 14}, 14, {2008, 2, 14}, {2008, 3, 13}, 29, 1},
      {{2009, 1, 5}, 14, {2008, 12, 14}, {2009, 1, 13}, 31, 23},   // across the year's end
      {{2009, 2, 14}, 14, {2009, 2, 14}, {2009, 3, 13}, 28, 1},
      {{2009, 3, 1}, 28, {2009, 2, 28}, {2009, 3, 27}, 28, 2},
      {{2008, 12, 31}, 31, {2008, 12, 1}, {2008, 12, 31}, 31, 31}, // out of range: the 1st
  };
  for (auto c : cases) {
    BillingPeriod p = BillingPeriodOf(c.day, c.start);
    SCOPED_TRACE(std::to_string(c.day.year) + "-" + std::to_string(c.day.month) + "-" + std::to_string(c.day.day));
    EXPECT_EQ(p.first.year, c.first.year);
    EXPECT_EQ(p.first.month, c.first.month);
    EXPECT_EQ(p.first.day, c.first.day);
    EXPECT_EQ(p.last.year, c.last.year);
    EXPECT_EQ(p.last.month, c.last.month);
    EXPECT_EQ(p.last.day, c.last.day);
    EXPECT_EQ(p.days, c.days);
    EXPECT_EQ(p.dayNumber, c.number);
  }
  // Dates that do not exist give a period of 0 days: 29 February outside a leap year, month 13, 31
  // April, year 0 and day 0.
  for (CalendarDay bad : {CalendarDay{2009, 2, 29}, CalendarDay{2008, 13, 1}, CalendarDay{2008, 4, 31},
                          CalendarDay{0, 1, 1}, CalendarDay{2008, 1, 0}})
    EXPECT_EQ(BillingPeriodOf(bad, 1).days, 0) << bad.year << "-" << bad.month << "-" << bad.day;
}

class ExtensionSettings : public SimDeviceTest {
 protected:
  // MeterState is global, so figures left by an earlier test are cleared before each one.
  void SetUp() override { ResetMeterState(); }
  // Takes raw bytes instead of a number so that a test can store a REG_DWORD of the wrong length.
  void Store(LPCWSTR name, std::vector<BYTE> bytes) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, bytes.data(), DWORD(bytes.size())), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static std::vector<BYTE> Dword(int32_t v) {
    // Goes through unsigned so that negative values split into their two's complement bytes, low
    // byte first: 500 becomes F4 01 00 00 and -14 becomes F2 FF FF FF.
    uint32_t u = uint32_t(v);
    return {BYTE(u), BYTE(u >> 8), BYTE(u >> 16), BYTE(u >> 24)};
  }
};

TEST_F(ExtensionSettings, LoadedWithTheOtherSettings) {
  struct { const char* name; std::vector<BYTE> monthstart, warnat; int32_t wantStart, wantWarn; } cases[] = {
      {"in range", Dword(14), Dword(80), 14, 80},
      {"the ends", Dword(28), Dword(99), 28, 99},
      {"the other ends", Dword(1), Dword(1), 1, 1},
      {"past the ends", Dword(29), Dword(100), 1, 0},
      {"zero", Dword(0), Dword(0), 1, 0},
      {"negative", Dword(-14), Dword(-80), 1, 0},
      {"short values are zero-extended", {14}, {80, 0}, 14, 80},
      {"values of more than 4 bytes are missing", {14, 0, 0, 0, 0}, {80, 0, 0, 0, 0}, 1, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    rec.monthstart = 7;
    rec.warnat = 7;
    Store(kMonthStartValue, c.monthstart);
    Store(kWarnAtValue, c.warnat);
    LoadSettings(rec);
    EXPECT_EQ(rec.monthstart, c.wantStart);
    EXPECT_EQ(rec.warnat, c.wantWarn);
  }
}

TEST_F(ExtensionSettings, MissingValuesAndKeyLoadTheDefaults) {
  rec.monthstart = 14;
  rec.warnat = 80;
  LoadSettings(rec);  // no settings key at all
  EXPECT_EQ(rec.monthstart, 1);
  EXPECT_EQ(rec.warnat, 0);

  Store(u"DayLimit", Dword(500));  // the key, without the two values
  rec.monthstart = 14;
  rec.warnat = 80;
  LoadSettings(rec);
  EXPECT_EQ(rec.monthstart, 1);
  EXPECT_EQ(rec.warnat, 0);
  EXPECT_EQ(rec.DayLimit, 500u);
}

}  // namespace
