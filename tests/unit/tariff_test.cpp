// Tariff and rounding rules: price selection, rounding steps, folding and the
// live and final costs, with the worked examples and the overflow edges.
#include <gtest/gtest.h>

#include <climits>

#include "accounting/tariff.h"
#include "core/meter_state.h"
#include "support/meter_state_reset.h"

namespace {

class Tariff : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMeterState();
    rec.blocksize = 1048576;
  }
};

TEST_F(Tariff, NightWindowByStartHour) {
  rec.pricein = 300;
  rec.priceout = 200;
  rec.nightpricein = 30;
  rec.nightpriceout = 20;
  struct Case { int32_t night, start, end, hour; bool nightPrices; } cases[] = {
      {1, 22, 7, 22, true},  {1, 22, 7, 23, true},  {1, 22, 7, 0, true},   {1, 22, 7, 6, true},
      {1, 22, 7, 7, false},  {1, 22, 7, 21, false}, {0, 22, 7, 23, false}, {0, 22, 7, 3, false},
      {1, 12, 0, 12, true},  {1, 12, 0, 11, false}, {2, 22, 7, 23, false},
  };
  for (const Case& c : cases) {
    rec.night = c.night;
    rec.nightstart = c.start;
    rec.nightend = c.end;
    TariffPrices p = SelectPrices(rec, c.hour);
    EXPECT_EQ(p.in, c.nightPrices ? 30 : 300) << "night " << c.night << " hour " << c.hour;
    EXPECT_EQ(p.out, c.nightPrices ? 20 : 200) << "night " << c.night << " hour " << c.hour;
  }
}

TEST_F(Tariff, StartTwentyFourEndZeroHasNoNightHours) {
  rec.night = 1;
  rec.nightstart = 24;
  rec.nightend = 0;
  rec.pricein = 300;
  rec.nightpricein = 30;
  for (int32_t hour = 0; hour < 24; ++hour) EXPECT_EQ(SelectPrices(rec, hour).in, 300) << hour;
}

// Split mode, the whole way from the last poll to the folded close.
TEST_F(Tariff, WorkedExampleSplitMode) {
  rec.pricein = 300;
  rec.priceout = 200;
  rec.minsize = 102400;
  rec.SessionIn = 1500000;
  rec.SessionOut = 300000;
  TariffPrices p = SelectPrices(rec, 9);
  EXPECT_EQ(LiveCost(rec, p), 486);

  AddRoundingSurplus(rec, rec.minsize, p.out);
  EXPECT_EQ(rec.RoundSurplus, 43200);
  FoldRoundingSurplus(rec);
  EXPECT_EQ(rec.SessionIn, 1521600);
  EXPECT_EQ(rec.SessionOut, 321600);
  EXPECT_EQ(FinalCost(rec, p, rec.SessionIn, rec.SessionOut), 496);
  EXPECT_EQ(rec.SessionIn / 1024, 1485);
  EXPECT_EQ(rec.SessionOut / 1024, 314);
}

// Each hourly step rounds the raw count of that moment, not the billed total.
TEST_F(Tariff, HourlyRoundingIncomingOnly) {
  rec.hourround = 1048576;
  rec.pricein = 100;
  rec.HourMark = 1;
  rec.SessionDur = 3601;
  rec.SessionIn = 2500000;
  ASSERT_TRUE(ApplyHourlyRounding(rec, 0));
  EXPECT_EQ(rec.InSurplus, 645728);
  EXPECT_EQ(rec.SessionIn + rec.InSurplus, 3145728);
  EXPECT_EQ(rec.RoundSurplus, 0);

  rec.SessionDur = 7201;
  rec.SessionIn = 4000000;
  ASSERT_TRUE(ApplyHourlyRounding(rec, 0));
  EXPECT_EQ(rec.InSurplus, 840032);
  EXPECT_EQ(rec.HourMark, 3);
  EXPECT_EQ(rec.SessionIn + rec.InSurplus, 4840032);
}

TEST_F(Tariff, HourlyStepOnlyAfterAFullHour) {
  struct Case { int32_t hourround, hourMark, dur; bool step; } cases[] = {
      {1000, 1, 3600, false}, {1000, 1, 3601, true}, {1000, 2, 7200, false},
      {1000, 2, 7201, true},  {0, 1, 3601, false},   {-5, 1, 9999, false},
  };
  for (const Case& c : cases) {
    ResetMeterState();
    rec.hourround = c.hourround;
    rec.HourMark = c.hourMark;
    rec.SessionDur = c.dur;
    EXPECT_EQ(ApplyHourlyRounding(rec, 0), c.step) << c.hourround << " " << c.hourMark << " " << c.dur;
    EXPECT_EQ(rec.HourMark, c.step ? c.hourMark + 1 : c.hourMark);
    EXPECT_EQ(rec.InSurplus, c.step ? 1000 : 0);
  }
}

// Polls further apart than an hour catch up one step per poll.
TEST_F(Tariff, MissedHoursFollowOnePerPoll) {
  rec.hourround = 1000;
  rec.HourMark = 1;
  rec.SessionDur = 10000;
  EXPECT_TRUE(ApplyHourlyRounding(rec, 0));
  EXPECT_TRUE(ApplyHourlyRounding(rec, 0));
  EXPECT_FALSE(ApplyHourlyRounding(rec, 0));
  EXPECT_EQ(rec.HourMark, 3);
  EXPECT_EQ(rec.InSurplus, 2000);
}

// One step of the session rounding, then the fold: what each direction bills.
TEST_F(Tariff, SessionRoundingAndFold) {
  struct Case {
    const char* name;
    int32_t priceout, in, out, unit;
    int32_t roundSurplus, inSurplus, foldedIn, foldedOut;
  } cases[] = {
      {"zero bytes, split", 200, 0, 0, 102400, 102400, 0, 51200, 51200},
      {"zero bytes, incoming only", 0, 0, 0, 102400, 0, 102400, 102400, 0},
      {"exact multiple, split", 200, 102400, 102400, 102400, 102400, 0, 153600, 153600},
      {"exact multiple, incoming only", 0, 204800, 5, 102400, 0, 102400, 307200, 5},
      {"outgoing ignored without price", -1, 1000, 99999, 1024, 0, 24, 1024, 99999},
      {"one byte short", 200, 1023, 0, 1024, 1, 0, 1023, 0},
  };
  for (const Case& c : cases) {
    ResetMeterState();
    rec.SessionIn = c.in;
    rec.SessionOut = c.out;
    AddRoundingSurplus(rec, c.unit, c.priceout);
    EXPECT_EQ(rec.RoundSurplus, c.roundSurplus) << c.name;
    EXPECT_EQ(rec.InSurplus, c.inSurplus) << c.name;
    FoldRoundingSurplus(rec);
    EXPECT_EQ(rec.SessionIn, c.foldedIn) << c.name;
    EXPECT_EQ(rec.SessionOut, c.foldedOut) << c.name;
  }
}

TEST_F(Tariff, OddSurplusLosesOneByte) {
  rec.RoundSurplus = 43201;
  FoldRoundingSurplus(rec);
  EXPECT_EQ(rec.SessionIn, 21600);
  EXPECT_EQ(rec.SessionOut, 21600);
  EXPECT_EQ(rec.RoundSurplus, 43201);  // the surplus itself stays
}

TEST_F(Tariff, FoldCountsBothSurplusesWhateverTheMode) {
  rec.SessionIn = 1000;
  rec.InSurplus = 24;
  rec.RoundSurplus = 100;
  FoldRoundingSurplus(rec);
  EXPECT_EQ(rec.SessionIn, 1074);
  EXPECT_EQ(rec.SessionOut, 50);
}

TEST_F(Tariff, Costs) {
  struct Case {
    const char* name;
    int32_t blocksize, pricein, priceout, in, out, inSurplus, roundSurplus;
    int64_t live, final;
  } cases[] = {
      // 500 x 10000000 = 5000000000 does not fit in 32 bits.
      {"64-bit product", 1048576, 500, 0, 10000000, 0, 0, 0, 4768, 4768},
      // Each direction truncated alone: 0 + 0, but one cent as one division.
      {"live one cent lower", 1048576, 1, 1, 524288, 524288, 0, 0, 0, 1},
      {"live ignores InSurplus in split", 1024, 1, 1, 1024, 0, 4096, 0, 1, 1},
      {"live ignores RoundSurplus incoming only", 1024, 1, 0, 1024, 0, 0, 4096, 1, 1},
      {"live incoming only counts InSurplus", 1024, 1, 0, 1024, 0, 1024, 0, 2, 1},
      {"live split halves RoundSurplus", 1024, 1, 1, 0, 0, 0, 4096, 4, 0},
      {"negative price used unchanged", 1048576, -100, 0, 1048576, 0, 0, 0, -100, -100},
      {"blocksize 0 falls back to 1048576", 0, 100, 0, 1048576, 0, 0, 0, 100, 100},
      {"extreme counts stay in 64 bits", 1, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0, 0,
       2 * int64_t(INT32_MAX) * INT32_MAX, 2 * int64_t(INT32_MAX) * INT32_MAX},
  };
  for (const Case& c : cases) {
    ResetMeterState();
    rec.blocksize = c.blocksize;
    rec.SessionIn = c.in;
    rec.SessionOut = c.out;
    rec.InSurplus = c.inSurplus;
    rec.RoundSurplus = c.roundSurplus;
    TariffPrices p{c.pricein, c.priceout};
    EXPECT_EQ(LiveCost(rec, p), c.live) << c.name;
    EXPECT_EQ(FinalCost(rec, p, c.in, c.out), c.final) << c.name;
  }
}

// Stored counts near the 32-bit limit wrap as the phone's arithmetic does
// instead of overflowing.
TEST_F(Tariff, RoundingWrapsAtThirtyTwoBits) {
  rec.SessionIn = INT32_MAX;
  rec.SessionOut = INT32_MAX;
  AddRoundingSurplus(rec, 1000, 1);  // sum wraps to -2; -2 mod 1000 is -2
  EXPECT_EQ(rec.RoundSurplus, 1002);

  rec.SessionIn = -1;
  AddRoundingSurplus(rec, INT32_MAX, 0);  // INT32_MAX - (-1) wraps
  EXPECT_EQ(rec.InSurplus, INT32_MIN);

  rec.SessionIn = INT32_MAX;
  rec.InSurplus = 1;
  rec.RoundSurplus = 0;
  FoldRoundingSurplus(rec);
  EXPECT_EQ(rec.SessionIn, INT32_MIN);
}

TEST_F(Tariff, UnitOfZeroOrLessAddsNothing) {
  for (int32_t unit : {0, -1, INT32_MIN}) {
    AddRoundingSurplus(rec, unit, 1);
    AddRoundingSurplus(rec, unit, 0);
  }
  EXPECT_EQ(rec.RoundSurplus, 0);
  EXPECT_EQ(rec.InSurplus, 0);
}

}  // namespace
