// The state record's initial values and the day code.
#include <gtest/gtest.h>

#include "core/meter_state.h"

TEST(MeterState, FreshRecordHasOnlyFontAndFrequencySet) {
  MeterStateRecord fresh;
  EXPECT_EQ(fresh.fstop, 14);
  EXPECT_EQ(fresh.toch, 15);
  EXPECT_EQ(fresh.DayLimit, 0u);
  EXPECT_EQ(fresh.TotalCost, 0);
  EXPECT_EQ(fresh.connect[0], 0);
  EXPECT_EQ(fresh.ConnHandle.load(), 0u);
}

TEST(MeterState, DateCodes) {
  struct { WORD y, m, d; int32_t code; } cases[] = {
      {2007, 12, 31, 7631}, {2008, 1, 1, 8051}, {2008, 2, 3, 8103}};
  for (auto& c : cases) {
    SYSTEMTIME t{};
    t.wYear = c.y; t.wMonth = c.m; t.wDay = c.d;
    EXPECT_EQ(MakeDateCode(t), c.code) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ((c.code % 1000) / 50, c.m);
    EXPECT_EQ(c.code % 50, c.d);
  }
}
