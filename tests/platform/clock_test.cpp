// The virtual clock: calendar arithmetic across days, months, years and
// leap days, the day of the week, and the millisecond counter.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ce/device.h"
#include "ce/time.h"
#include "support/device_fixture.h"

namespace {

// Moves the simulated clock by hand and compares what GetLocalTime, GetTickCount and NowMs report.
// The calendar and the counter are checked as two separate things: AdvanceClock moves both,
// SetLocalTime moves only the calendar, and a reboot puts the tick count back to zero. No test
// waits for real time to pass, so the expected values are exact.
class Clock : public SimDeviceTest {};

// Leaves wDayOfWeek at 0, which is why the calendar cases state the expected day apart, counting
// from 0 for Sunday.
SYSTEMTIME At(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME t{};
  t.wYear = y, t.wMonth = mo, t.wDay = d, t.wHour = h, t.wMinute = mi, t.wSecond = s, t.wMilliseconds = ms;
  return t;
}

TEST_F(Clock, StartsAtAFixedDateWithTheCounterAtZero) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  EXPECT_EQ(t.wYear, 2008);
  EXPECT_EQ(t.wMonth, 1);
  EXPECT_EQ(t.wDay, 1);
  EXPECT_EQ(t.wDayOfWeek, 2);  // a Tuesday
  EXPECT_EQ(GetTickCount(), 0u);
  EXPECT_EQ(ce::sim::NowMs(), 0u);
}

TEST_F(Clock, CalendarArithmetic) {
  struct Case { SYSTEMTIME start; uint64_t advance; SYSTEMTIME want; WORD weekday; };
  const Case cases[] = {
      {At(2008, 2, 3, 9, 5), 1200000, At(2008, 2, 3, 9, 25), 0},
      {At(2008, 1, 31, 23, 59, 59, 999), 1, At(2008, 2, 1), 5},
      {At(2008, 2, 28, 12), 86400000, At(2008, 2, 29, 12), 5},           // leap year
      {At(2007, 2, 28, 12), 86400000, At(2007, 3, 1, 12), 4},
      {At(1900, 2, 28), 86400000, At(1900, 3, 1), 4},                    // not a leap year
      {At(2000, 2, 28), 86400000, At(2000, 2, 29), 2},                   // a leap year
      {At(2008, 12, 31, 23, 30), 3600000, At(2009, 1, 1, 0, 30), 4},
      {At(2008, 1, 1), 366ull * 86400000, At(2009, 1, 1), 4},
      {At(2008, 4, 30, 10), 45ull * 86400000 + 1500, At(2008, 6, 14, 10, 0, 1, 500), 6},
      {At(2008, 13, 1), 0, At(2009, 1, 1), 4},                           // fields out of range roll over
      {At(2008, 2, 30), 0, At(2008, 3, 1), 6},
  };
  for (const Case& c : cases) {
    // Setting the date first makes each case independent of the one before it. A case with an
    // advance of 0 tests the rollover alone: 30 February 2008 is one day past the 29th and reads
    // back as 1 March.
    ce::sim::SetLocalTime(c.start);
    ce::sim::AdvanceClock(c.advance);
    SYSTEMTIME t;
    GetLocalTime(&t);
    EXPECT_EQ(t.wYear, c.want.wYear);
    EXPECT_EQ(t.wMonth, c.want.wMonth);
    EXPECT_EQ(t.wDay, c.want.wDay);
    EXPECT_EQ(t.wHour, c.want.wHour);
    EXPECT_EQ(t.wMinute, c.want.wMinute);
    EXPECT_EQ(t.wSecond, c.want.wSecond);
    EXPECT_EQ(t.wMilliseconds, c.want.wMilliseconds);
    EXPECT_EQ(t.wDayOfWeek, c.weekday) << c.want.wYear << "-" << c.want.wMonth << "-" << c.want.wDay;
  }
}

TEST_F(Clock, TickCountWrapsAfter49Days) {
  // This lands on the largest 32-bit value. Two more milliseconds make 0x100000001, whose low 32
  // bits are 1, while NowMs keeps the full count.
  ce::sim::AdvanceClock(0xFFFFFFFFull);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
  ce::sim::AdvanceClock(2);
  EXPECT_EQ(GetTickCount(), 1u);
  EXPECT_EQ(ce::sim::NowMs(), 0x100000001ull);
}

TEST_F(Clock, SettingTheDateLeavesTheCounterAlone) {
  ce::sim::AdvanceClock(5000);
  ce::sim::SetLocalTime(At(2010, 6, 1));
  EXPECT_EQ(GetTickCount(), 5000u);
  ASSERT_TRUE(device.Reboot());
  EXPECT_EQ(GetTickCount(), 0u);  // a new boot starts again
}

TEST_F(Clock, ReadFromOtherThreadsWhileItMoves) {
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i)
    readers.emplace_back([] {
      DWORD last = 0;
      for (int k = 0; k < 1000; ++k) {
        SYSTEMTIME t;
        GetLocalTime(&t);
        DWORD now = GetTickCount();
        // Equal values are fine, since the clock may stand still between two reads. The 10 seconds
        // covered here are far from the wrap, so a smaller value is an error.
        EXPECT_GE(now, last);
        last = now;
      }
    });
  for (int k = 0; k < 1000; ++k) ce::sim::AdvanceClock(10);
  for (auto& r : readers) r.join();
  EXPECT_EQ(ce::sim::NowMs(), 10000u);
}

}  // namespace
