// Units, conversions and clamps of the dialogs: the byte amounts of the
// tariff, the limit encoding, the font size and the night window.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "dialogs/amounts.h"

namespace {

struct ShowCase {
  int32_t bytes;
  int unit;
  int32_t number;
};

TEST(DialogAmounts, ByteAmountsAreShownInTheirUnit) {
  // The unit changes at 9999 and again at 9999999, not at powers of 1024, and the number is cut
  // rather than rounded: 1000000 / 1024 is 976.56 and shows as 976. Negative amounts stay in
  // bytes.
  const ShowCase cases[] = {
      {0, kUnitB, 0},           {-5, kUnitB, -5},          {INT32_MIN, kUnitB, INT32_MIN},
      {9998, kUnitB, 9998},     {9999, kUnitKB, 9},        {1048576, kUnitKB, 1024},
      {1000000, kUnitKB, 976},  {9999998, kUnitKB, 9765},  {9999999, kUnitMB, 9},
      {INT32_MAX, kUnitMB, 2047},
  };
  for (const ShowCase& c : cases) {
    ShownAmount shown = ShowByteAmount(c.bytes);
    EXPECT_EQ(shown.unit, c.unit) << c.bytes;
    EXPECT_EQ(shown.number, c.number) << c.bytes;
  }
}

TEST(DialogAmounts, ShowingThenReadingRoundsDownToTheUnit) {
  const struct {
    // What the cut drops is lost on reading back: 1000000 shows as 976 kB, which is 976 * 1024 =
    // 999424. Only amounts shown in bytes or whole multiples of the unit survive.
    int32_t stored, back;
  } cases[] = {{1000000, 999424}, {9999999, 9437184}, {9998, 9998}, {1048576, 1048576}};
  for (const auto& c : cases) {
    ShownAmount shown = ShowByteAmount(c.stored);
    EXPECT_EQ(ByteAmountFrom(shown.number, UnitMultiplier(shown.unit, nullptr)), c.back) << c.stored;
  }
}

TEST(DialogAmounts, UnitMultiplierBySelectionOrTypedText) {
  // The text counts only when the selection is -1; it is then matched without regard to case or
  // outer blanks, and unknown text means bytes. A selection out of range, such as 7, also gives 1
  // and does not fall back to the text.
  const struct {
    int selected;
    const char16_t* text;
    uint32_t multiplier;
  } cases[] = {
      {0, u"B", 1},        {1, u"kB", 1024},     {2, u"mB", 1048576},
      {2, u"B", 1048576},  // the selection wins over the text
      {-1, u"kB", 1024},   {-1, u" KB ", 1024},  {-1, u"mb", 1048576},
      {-1, u"b", 1},       {-1, u"", 1},         {-1, u"GB", 1},
      {-1, u"kBkBkBkB", 1}, {-1, nullptr, 1},    {7, u"mB", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(UnitMultiplier(c.selected, c.text), c.multiplier) << c.selected;
}

TEST(DialogAmounts, ByteAmountsWrapModulo2To32) {
  // 5000 * 1048576 is 5242880000; less 2^32 that leaves 947912704.
  EXPECT_EQ(ByteAmountFrom(5000, 1048576), 947912704);
  EXPECT_EQ(ByteAmountFrom(4096, 1048576), 0);
  EXPECT_EQ(ByteAmountFrom(2048, 1048576), INT32_MIN);
  EXPECT_EQ(ByteAmountFrom(-1, 1024), -1024);
  // Multiplied as unsigned, where wrapping is defined; the signed product would overflow.
  EXPECT_EQ(ByteAmountFrom(9999999, 1048576), int32_t(uint32_t(9999999u * 1048576u)));
}

TEST(DialogAmounts, BlockSizeIsNeverZero) {
  EXPECT_EQ(BlockSizeFrom(0, 1), 1048576);
  // The zero test has to follow the multiplication, since neither factor is 0 here.
  EXPECT_EQ(BlockSizeFrom(4096, 1048576), 1048576);  // wraps to 0
  EXPECT_EQ(BlockSizeFrom(1, 1), 1);
  EXPECT_EQ(BlockSizeFrom(976, 1024), 999424);
}

TEST(DialogAmounts, LimitsShowInMoneyOrMegabytes) {
  // Below 1048576 a limit is cents and shows as whole money, so 150 gives 1. From there on it is
  // bytes and shows as whole megabytes, so 1572864, one and a half, also gives 1.
  const struct {
    uint32_t limit;
    int unit;
    int32_t number;
  } cases[] = {
      {0, kLimitUnitMoney, 0},           {150, kLimitUnitMoney, 1},
      {1048575, kLimitUnitMoney, 10485}, {1048576, kLimitUnitMB, 1},
      {1572864, kLimitUnitMB, 1},        {0xFFFFFFFFu, kLimitUnitMB, 4095},
  };
  for (const auto& c : cases) {
    ShownAmount shown = ShowLimit(c.limit);
    EXPECT_EQ(shown.unit, c.unit) << c.limit;
    EXPECT_EQ(shown.number, c.number) << c.limit;
  }
}

TEST(DialogAmounts, LimitsFromNumberAndUnit) {
  const struct {
    int32_t number;
    int unit;
    uint32_t limit;
  } cases[] = {
      {1, kLimitUnitMoney, 100},     {1, kLimitUnitMB, 1048576},
      {10486, kLimitUnitMoney, 1048600},  // reads as traffic afterwards
      {4096, kLimitUnitMB, 0},       {4095, kLimitUnitMB, 0xFFF00000u},
      {3, -1, 300},                  // no selection counts as money
      {0, kLimitUnitMB, 0},          {-1, kLimitUnitMoney, 0xFFFFFF9Cu},
      {INT32_MAX, kLimitUnitMoney, uint32_t(uint64_t(INT32_MAX) * 100u)},
  };
  for (const auto& c : cases) EXPECT_EQ(LimitFrom(c.number, c.unit), c.limit) << c.number;
  // 10486 * 100 is 1048600 and passes the 1048576 boundary, so money typed in comes back as 1 MB.
  EXPECT_EQ(ShowLimit(LimitFrom(10486, kLimitUnitMoney)).unit, kLimitUnitMB);
}

// The poll of a limit with "gB" and the other units, from what is held.
TEST(DialogAmounts, LargeLimitsInGigabytes) {
  constexpr uint32_t M = 0xFFFFFFFFu;  // the marker
  const struct {
    uint32_t limit, largeMB;  // held before the poll
    int32_t number;
    int unit;
    uint32_t wantLimit, wantLargeMB;
  } cases[] = {
      {0, 0, 50, kLimitUnitGB, M, 51200},          {0, 0, 4, kLimitUnitGB, M, 4096},
      {0, 0, 3, kLimitUnitGB, 3u << 30, 0},        {M, 51200, 0, kLimitUnitGB, 0, 0},
      {M, 51200, -2, kLimitUnitGB, 0, 0},          {M, 51712, 50, kLimitUnitGB, M, 51712},  // untouched: exact
      {M, 51712, 51, kLimitUnitGB, M, 52224},      {M, 51200, 50, kLimitUnitMB, 50u << 20, 0},
      {M, 51200, 5, kLimitUnitMoney, 500, 0},      {M, 0, 4095, kLimitUnitMB, 0xFFF00000u, 0},
      {0, 0, 999999, kLimitUnitGB, M, 1023998976}, {M, 0, 4, kLimitUnitGB, M, 4096},
  };
  for (const auto& c : cases) {
    uint32_t limit = c.limit, large = c.largeMB;
    TakeLimit(c.number, c.unit, &limit, &large);
    EXPECT_EQ(limit, c.wantLimit) << c.number << " from " << c.largeMB;
    EXPECT_EQ(large, c.wantLargeMB) << c.number << " from " << c.largeMB;
  }
  // Shown: a large limit in whole gB, the marker alone as the phone shows it.
  EXPECT_EQ(ShowHeldLimit(M, 51712).unit, kLimitUnitGB);
  EXPECT_EQ(ShowHeldLimit(M, 51712).number, 50);
  EXPECT_EQ(ShowHeldLimit(M, 0).unit, kLimitUnitMB);
  EXPECT_EQ(ShowHeldLimit(M, 0).number, 4095);
  EXPECT_EQ(ShowHeldLimit(3u << 30, 51200).number, 3072);  // no marker: the large limit counts for nothing
}

TEST(DialogAmounts, FontSizeStaysWithin10To30) {
  const struct {
    int32_t in, out;
  } cases[] = {{5, 10}, {0, 10}, {-3, 10}, {INT32_MIN, 10}, {10, 10}, {14, 14}, {30, 30}, {45, 30}, {INT32_MAX, 30}};
  for (const auto& c : cases) EXPECT_EQ(ClampFontSize(c.in), c.out) << c.in;
}

TEST(DialogAmounts, NightWindowWithoutAnHourBecomes24To0) {
  // A negative hour on either side, or 0 to 0, is replaced by 24 to 0. That pair is itself left
  // alone, so a second call changes nothing.
  const struct {
    int32_t start, end;
    bool changed;
    int32_t newStart, newEnd;
  } cases[] = {
      {0, 0, true, 24, 0},   {22, -1, true, 24, 0}, {-1, 6, true, 24, 0},
      {1, 0, false, 1, 0},   {22, 6, false, 22, 6}, {24, 0, false, 24, 0},
  };
  for (const auto& c : cases) {
    int32_t start = c.start, end = c.end;
    EXPECT_EQ(FixNightWindow(&start, &end), c.changed);
    EXPECT_EQ(start, c.newStart);
    EXPECT_EQ(end, c.newEnd);
  }
}

}  // namespace
