// Limit notices: where a measure stands against its limit and the warning
// share, the bubble texts, and the once-per-level rule across a fall below.
#include <gtest/gtest.h>

#include <string>

#include "accounting/limit_warning.h"
#include "ce/notify.h"
#include "ce/notify_host.h"
#include "core/meter_state.h"
#include "support/device_fixture.h"
#include "support/meter_state_reset.h"

namespace {

// The rows pin the rounding of the warning share: 80% of 999 is 799.2, so 800 warns and 799 does
// not, and 1% of 4294967295 is 42949672.95, so 42949673 is the first measure to warn. The measure
// of 2^62 would overflow 64 bits if it were multiplied by 100.
TEST(LimitShare, Levels) {
  struct { const char* name; int64_t measure; uint32_t limit; int32_t warnAt; ShareLevel level; } cases[] = {
      {"no limit", 5000, 0, 80, ShareLevel::Below},
      {"just below the share", 799, 1000, 80, ShareLevel::Below},
      {"at the share", 800, 1000, 80, ShareLevel::Warning},
      {"a share that is not a whole unit rounds up", 800, 999, 80, ShareLevel::Warning},
      {"... and is not reached a unit early", 799, 999, 80, ShareLevel::Below},
      {"at the limit", 1000, 1000, 80, ShareLevel::Reached},
      {"far past the limit", int64_t(1) << 62, 1000, 80, ShareLevel::Reached},
      {"no warning share: only the limit", 999, 1000, 0, ShareLevel::Below},
      {"no warning share, at the limit", 1000, 1000, 0, ShareLevel::Reached},
      {"1% of a large traffic limit", 42949673, 0xFFFFFFFFu, 1, ShareLevel::Warning},
      {"99%", 990, 1000, 99, ShareLevel::Warning},
      {"a negative measure", -1, 1000, 1, ShareLevel::Below},
  };
  for (auto c : cases) EXPECT_EQ(LimitShareLevel(c.measure, c.limit, c.warnAt), c.level) << c.name;
}

TEST(LimitShare, UsedPercentIsTheShareUsedCutToWholePercent) {
  struct { const char* name; int64_t measure; uint32_t limit; int32_t percent; } cases[] = {
      {"59.8% is 59, not the warning share", 598, 1000, 59},
      {"exactly 80%", 800, 1000, 80},
      {"99.9% is still short of the limit", 999, 1000, 99},
      {"a large traffic limit", 0xFFFFFFFFll / 2, 0xFFFFFFFFu, 49},
      {"at the limit is never told as a share", 1000, 1000, 99},
      {"nothing used", 0, 1000, 0},
      {"a negative measure", -5, 1000, 0},
      {"no limit", 5, 0, 0},
  };
  for (auto c : cases) EXPECT_EQ(UsedPercent(c.measure, c.limit), c.percent) << c.name;
}

TEST(LimitShare, Texts) {
  WCHAR text[64];
  WarningText(0, 80, text, 64);
  EXPECT_EQ(std::u16string(text), u"Day limit: 80% used");
  WarningText(2, 5, text, 64);
  EXPECT_EQ(std::u16string(text), u"Total limit: 5% used");
  ReachedText(1, text, 64);
  EXPECT_EQ(std::u16string(text), u"Month limit reached");
  // Room for five characters and the terminator.
  WCHAR small[6];
  ReachedText(1, small, 6);  // cut, never overrun, always terminated
  EXPECT_EQ(std::u16string(small), u"Month");
}

class LimitNotices : public SimDeviceTest {
 protected:
  void SetUp() override {
    ResetMeterState();
    ce::sim::ClearBubbles();
  }
  // Answers the texts shown since the last call and empties the list, so each expectation below
  // covers only the notices of its own step.
  std::vector<std::u16string> Told() {
    std::vector<std::u16string> texts;
    for (const auto& b : ce::sim::Bubbles()) texts.push_back(b.text);
    ce::sim::ClearBubbles();
    return texts;
  }
};

TEST_F(LimitNotices, OncePerLevelUntilTheShareFalls) {
  using Texts = std::vector<std::u16string>;
  MeterStateRecord& m = rec;
  m.notify = 1;
  m.warnat = 80;
  m.DayLimit = 1000;  // 10.00
  m.TotalLimit = 2 * 1048576;
  m.DayCost = 700;
  NotifyLimitShares(rec, 7);
  EXPECT_EQ(Told(), Texts{});
  m.DayCost = 858;  // the share used is told, not the warning share
  NotifyLimitShares(rec, 7);
  NotifyLimitShares(rec, 7);
  EXPECT_EQ(Told(), Texts{u"Day limit: 85% used"});
  m.DayCost = 1000;
  m.TotalIn = 2048;  // the total reaches its limit at the same paint
  NotifyLimitShares(rec, 7);
  NotifyLimitShares(rec, 7);
  EXPECT_EQ(Told(), (Texts{u"Day limit reached", u"Total limit reached"}));

  // A raised limit puts the share back between the levels: the reached
  // notice is due again, the warning is not.
  m.DayLimit = 1100;
  NotifyLimitShares(rec, 7);
  EXPECT_EQ(Told(), Texts{});
  m.DayCost = 1100;
  NotifyLimitShares(rec, 7);
  EXPECT_EQ(Told(), Texts{u"Day limit reached"});

  // The day rolls over: everything is due again.
  m.DayCost = 0;
  NotifyLimitShares(rec, 7);
  m.DayCost = 900;
  NotifyLimitShares(rec, 7);
  EXPECT_EQ(Told(), Texts{u"Day limit: 81% used"});  // 9.00 of 11.00
}

// Without "notify" (the phone's way) no limit is ever told, reached or
// not, with or without a warning share; turned on, a share still up is
// told then.
TEST_F(LimitNotices, NothingIsToldWithoutNotify) {
  using Texts = std::vector<std::u16string>;
  MeterStateRecord& m = rec;
  m.DayLimit = 1000;
  m.MonthLimit = 1000;
  m.DayCost = 1000;
  m.MonthCost = 900;
  for (int32_t warnAt : {0, 80}) {
    m.warnat = warnAt;
    NotifyLimitShares(rec, 7);
    EXPECT_EQ(Told(), Texts{}) << "warnat " << warnAt;
    EXPECT_EQ(m.LimitTold[0], 0) << "warnat " << warnAt;
  }
  m.notify = 1;
  NotifyLimitShares(rec, 7);
  EXPECT_EQ(Told(), (Texts{u"Day limit reached", u"Month limit: 90% used"}));
}

TEST_F(LimitNotices, TheBubbleRecord) {
  rec.notify = 1;
  rec.MonthLimit = 500;
  rec.MonthCost = 500;
  NotifyLimitShares(rec, 42);
  auto bubbles = ce::sim::Bubbles();
  ASSERT_EQ(bubbles.size(), 1u);
  EXPECT_EQ(bubbles[0].owner, 42u);
  EXPECT_EQ(bubbles[0].title, u"Norvane");
  EXPECT_EQ(bubbles[0].text, u"Month limit reached");
  EXPECT_EQ(bubbles[0].flags, SHBF_ICONWARNING);
  EXPECT_EQ(rec.LimitTold[1], kToldWarning | kToldReached);
}

}  // namespace
