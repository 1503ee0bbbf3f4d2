// What each dialog's poll and OK preparation make of control values: the
// Settings poll with its clamps and forced "No signal online", the Limits
// and Tariff polls with their units, the night window, the Target
// preselection rule and the Custom view paste codes.
#include <gtest/gtest.h>

#include <string>

#include "core/meter_state.h"
#include "core/text.h"
#include "dialogs/custom_view_dialog.h"
#include "dialogs/limits_dialog.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/tariff_dialog.h"
#include "support/meter_state_reset.h"

namespace {

// Feeds hand-filled control values straight into the dialogs' poll, OK-preparation and template
// functions, without opening a window, and compares the results. The poll tests start from a
// builder such as SomeSettings or SomeTariff, change the fields that matter, apply them and read
// the global MeterState back. Because that state is shared by the whole test program, the fixture
// resets it before and after each test. The target and paste-code tests use a plain TEST, since
// they work on values passed in.
class DialogFields : public ::testing::Test {
 protected:
  void SetUp() override { ResetMeterState(); }
  void TearDown() override { ResetMeterState(); }
};

// Taking the field as an array reference lets the compiler deduce N, so CopyText gets the real
// capacity of each field and callers cannot pass a wrong one.
template <size_t N>
void Put(WCHAR (&field)[N], const char16_t* text) {
  CopyText(field, N, text);
}

// Signal level is on here, which is what lets noSignalOnline stay 0 through a poll; a test that
// turns it off gets the forced value instead.
SettingsControls SomeSettings() {
  SettingsControls c = {};
  Put(c.fontSize, u"14");
  Put(c.checking, u"15");
  c.color = 2;
  c.signalLevel = 1;
  c.noSignalOnline = 0;
  c.action = 1;
  c.italic = 1;
  c.underline = 0;
  c.priority = 1;
  Put(c.logpath, u"\\My Documents\\gprs.log");
  Put(c.currency, u"EUR");
  return c;
}

TEST_F(DialogFields, SettingsPollCopiesEveryControl) {
  SettingsControls c = SomeSettings();
  ApplySettingsControls(rec, &c);
  EXPECT_EQ(rec.fstop, 14);
  EXPECT_EQ(rec.toch, 15);
  EXPECT_EQ(rec.color, 2);
  EXPECT_EQ(rec.sigline, 1);
  EXPECT_EQ(rec.noslon, 0);
  EXPECT_EQ(c.noSignalOnline, 0);
  EXPECT_EQ(rec.action, 1);
  EXPECT_EQ(rec.ital, 1);
  EXPECT_EQ(rec.under, 0);
  EXPECT_EQ(rec.prior, 1);
  EXPECT_EQ(std::u16string(rec.logpath), u"\\My Documents\\gprs.log");
  EXPECT_EQ(std::u16string(rec.currency), u"EUR");
}

TEST_F(DialogFields, SettingsPollClampsTheFontSizeAndReadsTheChecking) {
  const struct {
    const char16_t* font;
    const char16_t* checking;
    int32_t fstop, toch;
  } cases[] = {
      {u"5", u"1", 10, 1}, {u"45", u"31", 30, 31}, {u"ab", u"", 10, 0}, {u"", u"7", 10, 7}, {u"30", u"", 30, 0},
      {u"123", u"15", 30, 15}, {u"-2147483648", u"15", 10, 15},
  };
  for (const auto& k : cases) {
    SettingsControls c = SomeSettings();
    Put(c.fontSize, k.font);
    Put(c.checking, k.checking);
    ApplySettingsControls(rec, &c);
    EXPECT_EQ(rec.fstop, k.fstop);
    EXPECT_EQ(rec.toch, k.toch);
    EXPECT_EQ(std::u16string(c.fontSize), k.font);  // the edit keeps what was typed
  }
}

TEST_F(DialogFields, SettingsPollForcesNoSignalOnlineWhileSignalLevelIsOff) {
  SettingsControls c = SomeSettings();
  c.signalLevel = 0;
  c.noSignalOnline = 0;
  ApplySettingsControls(rec, &c);
  EXPECT_EQ(c.noSignalOnline, 1);
  EXPECT_EQ(rec.sigline, 0);
  EXPECT_EQ(rec.noslon, 1);

  c.signalLevel = 1;  // checking "Signal level" again frees it
  c.noSignalOnline = 0;
  ApplySettingsControls(rec, &c);
  EXPECT_EQ(c.noSignalOnline, 0);
  EXPECT_EQ(rec.sigline, 1);
  EXPECT_EQ(rec.noslon, 0);
}

TEST_F(DialogFields, SettingsPollKeepsNoSelectionAsMinusOne) {
  SettingsControls c = SomeSettings();
  c.color = -1;
  c.action = -1;
  c.priority = -1;
  ApplySettingsControls(rec, &c);
  EXPECT_EQ(rec.color, -1);
  EXPECT_EQ(rec.action, -1);
  EXPECT_EQ(rec.prior, -1);
}

TEST_F(DialogFields, EmptyCurrencyBecomesUsdAtOk) {
  PrepareGeneralSettings(rec);
  EXPECT_EQ(std::u16string(rec.currency), u"USD");
  CopyText(rec.currency, kCurrencyChars, u"EUR");
  PrepareGeneralSettings(rec);
  EXPECT_EQ(std::u16string(rec.currency), u"EUR");
}

TEST(DialogTarget, PreselectionMatchesEntriesThatBeginWithTheWatchedName) {
  // The comparison is a case-sensitive prefix test: "GPRS 2" matches "GPRS", "GPR" is too short
  // and "My GPRS" has the name in the wrong place. An empty watched name matches any entry.
  const struct {
    const char16_t* entry;
    const char16_t* watched;
    bool matches;
  } cases[] = {
      {u"GPRS", u"GPRS", true},   {u"GPRS 2", u"GPRS", true}, {u"GPR", u"GPRS", false},
      {u"gprs", u"GPRS", false},  {u"Wi-Fi", u"", true},      {u"", u"", true},
      {u"My GPRS", u"GPRS", false},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryMatchesWatched(c.entry, c.watched), c.matches);
}

// Index 0 is the day, 1 the month and 2 the total. Unit 1 is money, which the poll multiplies by
// 100, and unit 0 is "mB", multiplied by 1048576.
LimitsControls SomeLimits() {
  LimitsControls c = {};
  for (int i = 0; i < 3; ++i) {
    Put(c.limit[i], u"0");
    c.unit[i] = 1;
    c.color[i] = 0;
  }
  return c;
}

TEST_F(DialogFields, LimitsPollConvertsEachLimitByItsUnit) {
  LimitsControls c = SomeLimits();
  Put(c.limit[0], u"1");        // 150 cents opened as 1 with the currency
  Put(c.limit[1], u"1");
  c.unit[1] = 0;                // 1572864 bytes opened as 1 with "mB"
  Put(c.limit[2], u"4096");
  c.unit[2] = 0;
  c.color[0] = 2;
  c.color[1] = -1;
  c.color[2] = 7;
  c.drawLines = 1;
  c.disconnect = 1;
  ApplyLimitsControls(rec, c);
  EXPECT_EQ(rec.DayLimit, 100u);
  EXPECT_EQ(rec.MonthLimit, 1048576u);
  EXPECT_EQ(rec.TotalLimit, 0u);  // 4096 mB wraps to off
  EXPECT_EQ(rec.DayColor, 2);
  EXPECT_EQ(rec.MonthColor, -1);
  EXPECT_EQ(rec.TotalColor, 7);
  EXPECT_EQ(rec.DrawLines, 1);
  EXPECT_EQ(rec.Disconnect, 1);
}

TEST_F(DialogFields, LimitsPollTextsWithoutNumberTurnTheLimitOff) {
  rec.DayLimit = 500;
  LimitsControls c = SomeLimits();
  Put(c.limit[0], u"abc");
  Put(c.limit[1], u"12abc");
  c.unit[1] = -1;  // no selection counts as money
  ApplyLimitsControls(rec, c);
  EXPECT_EQ(rec.DayLimit, 0u);
  EXPECT_EQ(rec.MonthLimit, 1200u);
}

// The units here are the multipliers themselves, not list indexes as in LimitsControls. The night
// texts stay empty from the zero initialisation.
TariffControls SomeTariff() {
  TariffControls c = {};
  Put(c.blockSize, u"1024");
  c.blockUnit = 1024;
  Put(c.minSize, u"0");
  c.minUnit = 1;
  Put(c.hourRound, u"0");
  c.hourUnit = 1;
  Put(c.priceIn, u"0");
  Put(c.priceOut, u"0");
  return c;
}

TEST_F(DialogFields, TariffPollCopiesEveryFieldWithItsUnit) {
  TariffControls c = SomeTariff();
  Put(c.blockSize, u"976");
  Put(c.minSize, u"9");
  c.minUnit = 1048576;
  Put(c.hourRound, u"100");
  c.hourUnit = 1024;
  Put(c.priceIn, u"12abc");
  Put(c.priceOut, u"abc");
  Put(c.nightStart, u"22");
  Put(c.nightEnd, u"6");
  Put(c.nightPriceIn, u"5");
  Put(c.nightPriceOut, u"-3");
  ApplyTariffControls(rec, c);
  EXPECT_EQ(rec.blocksize, 999424);
  EXPECT_EQ(rec.minsize, 9437184);
  EXPECT_EQ(rec.hourround, 102400);
  EXPECT_EQ(rec.pricein, 12);
  EXPECT_EQ(rec.priceout, 0);
  EXPECT_EQ(rec.nightstart, 22);
  EXPECT_EQ(rec.nightend, 6);
  EXPECT_EQ(rec.nightpricein, 5);
  EXPECT_EQ(rec.nightpriceout, -3);
}

TEST_F(DialogFields, TariffPollBlockSizeZeroAndWrap) {
  const struct {
    const char16_t* text;
    uint32_t unit;
    int32_t blocksize;
  } cases[] = {{u"", 1, 1048576}, {u"0", 1024, 1048576}, {u"x", 1, 1048576}, {u"4096", 1048576, 1048576},
               {u"5000", 1048576, 947912704}};
  for (const auto& k : cases) {
    TariffControls c = SomeTariff();
    Put(c.blockSize, k.text);
    c.blockUnit = k.unit;
    ApplyTariffControls(rec, c);
    EXPECT_EQ(rec.blocksize, k.blocksize);
    EXPECT_NE(rec.blocksize, 0);
  }
}

TEST_F(DialogFields, TariffPollWithoutNightTextsZeroesTheNightFields) {
  rec.nightpricein = 7;
  rec.nightstart = 22;
  ApplyTariffControls(rec, SomeTariff());
  EXPECT_EQ(rec.nightpricein, 0);
  EXPECT_EQ(rec.nightstart, 0);
}

// The window is fixed by the save, once the key has opened, not before.
TEST_F(DialogFields, TariffOkTakesTheNightTariffFromTheBoxAndLeavesTheWindow) {
  for (int checked : {1, 0, 2}) {
    rec.nightstart = 0;
    rec.nightend = -1;
    PrepareTariffSettings(rec, checked);
    EXPECT_EQ(rec.night, checked != 0 ? 1 : 0) << checked;
    EXPECT_EQ(rec.nightstart, 0) << checked;
    EXPECT_EQ(rec.nightend, -1) << checked;
  }
}

TEST(DialogPaste, CodesAppendAfterTheCut) {
  // Commands 40030 to 40033 add a percent sign and a letter, 40034 to 40042 a single letter. The
  // text is first cut so that the result fits in 99 characters: 99 characters are cut to 97 before
  // "%C" but to 98 before "I". Numbers just outside the range change nothing.
  const struct {
    std::u16string before;
    int command;
    std::u16string after;
  } cases[] = {
      {u"", 40031, u"%D"},
      {u"%D", 40037, u"%DC"},
      {u"", 40030, u"%C"},
      {u"%C", 40034, u"%CI"},
      {u"x", 40032, u"x%M"},
      {u"x", 40033, u"x%A"},
      {u"", 40035, u"O"}, {u"", 40036, u"A"}, {u"", 40038, u"D"}, {u"", 40039, u"T"},
      {u"", 40040, u"N"}, {u"", 40041, u"S"}, {u"", 40042, u"R"},
      {std::u16string(99, u'a'), 40030, std::u16string(97, u'a') + u"%C"},
      {std::u16string(99, u'a'), 40034, std::u16string(98, u'a') + u"I"},
      {std::u16string(97, u'a'), 40033, std::u16string(97, u'a') + u"%A"},
      {std::u16string(5, u'a'), 40029, std::u16string(5, u'a')},
      {std::u16string(5, u'a'), 40043, std::u16string(5, u'a')},
  };
  for (const auto& c : cases) {
    WCHAR text[kTemplateChars] = {};
    CopyText(text, kTemplateChars, c.before.c_str());
    bool known = c.command >= 40030 && c.command <= 40042;
    EXPECT_EQ(AppendPasteCode(text, c.command), known) << c.command;
    EXPECT_EQ(std::u16string(text), c.after) << c.command;
    EXPECT_LE(TextLength(text, kTemplateChars), 99u);
  }
}

TEST_F(DialogFields, OkStoresTheEditIntoTheChosenTemplate) {
  rec.custom = 1;
  const char16_t* texts[4] = {u"on1", u"on2", u"off1", u"off2"};
  for (int i = 0; i < 4; ++i) StoreEditedTemplate(rec, i, texts[i]);
  EXPECT_EQ(std::u16string(rec.Online1), u"on1");
  EXPECT_EQ(std::u16string(rec.Online2), u"on2");
  EXPECT_EQ(std::u16string(rec.Offline1), u"off1");
  EXPECT_EQ(std::u16string(rec.Offline2), u"off2");

  StoreEditedTemplate(rec, -1, u"none");  // no entry chosen
  std::u16string long100(100, u'z');
  StoreEditedTemplate(rec, 1, long100.c_str());
  EXPECT_EQ(std::u16string(rec.Online2), std::u16string(99, u'z'));

  rec.custom = 0;
  StoreEditedTemplate(rec, 0, u"ignored");
  EXPECT_EQ(std::u16string(rec.Online1), u"on1");
  EXPECT_EQ(TemplateForEntry(rec, 4), nullptr);
}

}  // namespace
