// Status views: which text wins in which state, and the four built-in
// formats with their blanks, figures and currency.
#include <gtest/gtest.h>

#include <string>

#include "display/templates.h"
#include "display/views.h"
#include "core/meter_state.h"
#include "support/meter_setup.h"
#include "support/meter_state_reset.h"

namespace {

// Checks the text composed for the item from the state in MeterState. Each test fills the fields,
// composes into a fresh buffer and compares the whole string, so blanks and the currency's place
// count as well as the figures. The fixture resets the shared record on both sides of a test,
// which keeps templates, currency and counters from leaking into the next one.
class Views : public ::testing::Test {
 protected:
  void SetUp() override { ResetMeterState(); }
  void TearDown() override { ResetMeterState(); }
};

std::u16string Compose() {
  WCHAR text[kItemTextChars];
  for (auto& c : text) c = u'?';
  ComposeItemText(rec, text);
  return std::u16string(text);
}

TEST_F(Views, ChoiceByState) {
  PutText(rec.Online1, kTemplateChars, u"on1");
  PutText(rec.Online2, kTemplateChars, u"on2");
  PutText(rec.Offline1, kTemplateChars, u"off1");
  PutText(rec.Offline2, kTemplateChars, u"off2");
  PutText(rec.SessionName, kSessionNameChars, u"GPRS - password has expired");
  struct { int status, connected, alt, custom; const char16_t* text; } cases[] = {
      {1, 0, 0, 1, u"GPRS - password has expired"},
      {1, 1, 1, 0, u"GPRS - password has expired"},
      {0, 0, 0, 1, u"off2"},
      {0, 0, 1, 1, u"off1"},
      {0, 1, 0, 1, u"on2"},
      {0, 1, 1, 1, u"on1"},
      {0, 0, 0, 0, u"DAY 0.00   (00h:00m:00s) "},
      {0, 0, 1, 0, u"DAY 0.00 mB / 0.00 mB (0.00 mB)"},
      {0, 1, 0, 0, u"0.00  DAY 0.00   MONTH 0.00  "},
      {0, 1, 1, 0, u" 0k  DAY 0.00m MONTH 0.00m"},
  };
  for (const auto& c : cases) {
    rec.StatusMode = c.status;
    rec.Connected = c.connected;
    rec.AltView = c.alt;
    rec.custom = c.custom;
    EXPECT_EQ(Compose(), c.text) << c.status << c.connected << c.alt << c.custom;
  }
}

TEST_F(Views, BuiltInFormats) {
  PutText(rec.currency, kCurrencyChars, u"USD");
  struct Case {
    const char* name;
    int connected, alt;
    void (*setup)();
    const char16_t* text;
  } cases[] = {
      {"offline day", 0, 0, [] { rec.DayCost = 1234; rec.DayDur = 3661; },
       u"DAY 12.34 USD  (01h:01m:01s) "},
      {"offline day, hours past two digits", 0, 0, [] { rec.DayDur = 360000; },
       u"DAY 0.00 USD  (100h:00m:00s) "},
      {"offline traffic", 0, 1, [] { rec.DayIn = 1536; rec.DayOut = 512; },
       u"DAY 1.50 mB / 0.50 mB (2.00 mB)"},
      {"online cost", 1, 0, [] { rec.SessionCost = 5; rec.DayCost = 100; rec.MonthCost = 1000; },
       u"0.05 USD DAY 1.05 USD  MONTH 10.05 USD "},
      {"online traffic", 1, 1,
       [] {
         rec.SessionIn = 1048576 - 4096;
         rec.SessionOut = 2048;
         rec.InSurplus = 1024;
         rec.RoundSurplus = 1024;
         rec.DayIn = 1000;
         rec.DayOut = 24;
         rec.MonthIn = 3072;
       },
       u" 1024k  DAY 2.00m MONTH 4.00m"},
      {"offline views ignore the closed session", 0, 0, [] { rec.SessionCost = 999; },
       u"DAY 0.00 USD  (00h:00m:00s) "},
  };
  for (const auto& c : cases) {
    ResetMeterState();
    PutText(rec.currency, kCurrencyChars, u"USD");
    rec.Connected = c.connected;
    rec.AltView = c.alt;
    c.setup();
    EXPECT_EQ(Compose(), c.text) << c.name;
  }
}

TEST_F(Views, OnlineCostTakesPeriodCountersUnsigned) {
  rec.Connected = 1;
  rec.DayCost = -1;  // 4294967295 cents
  rec.SessionCost = 1;
  EXPECT_EQ(Compose(), u"0.01  DAY 42949672.96   MONTH 0.01  ");
}

TEST_F(Views, TemplatesAreExpandedFromACopy) {
  rec.custom = 1;
  rec.DayIn = 2048;
  PutText(rec.Offline2, kTemplateChars, u"day %DI mB 100%");
  EXPECT_EQ(Compose(), u"day 2.00 mB 100_");
  EXPECT_EQ(std::u16string(rec.Offline2), u"day %DI mB 100%");
  PutText(rec.Offline2, kTemplateChars, u"");
  EXPECT_EQ(Compose(), u"");
}

TEST_F(Views, UnterminatedFieldsAreReadWithinTheirCapacity) {
  for (auto& c : rec.currency) c = u'X';
  for (auto& c : rec.SessionName) c = u'n';
  EXPECT_EQ(Compose(), u"DAY 0.00 XXXXX  (00h:00m:00s) ");
  rec.StatusMode = 1;
  EXPECT_EQ(Compose(), std::u16string(99, u'n'));
  rec.StatusMode = 0;
  rec.custom = 1;
  for (auto& c : rec.Offline2) c = u'o';
  EXPECT_EQ(Compose(), std::u16string(99, u'o'));
}

// Painted again and again, the line follows every value it shows: each
// change is in the next text, and going back shows the first text again.
TEST_F(Views, EachChangeShowsInTheNextText) {
  struct Case {
    const char* name;
    int connected, alt;
    void (*change)();
    const char16_t* before;
    const char16_t* after;
  } cases[] = {
      {"day cost", 0, 0, [] { rec.DayCost = 1; }, u"DAY 0.00 USD  (00h:00m:00s) ", u"DAY 0.01 USD  (00h:00m:00s) "},
      {"day duration", 0, 0, [] { rec.DayDur = 59; }, u"DAY 0.00 USD  (00h:00m:00s) ", u"DAY 0.00 USD  (00h:00m:59s) "},
      {"currency", 0, 0, [] { PutText(rec.currency, kCurrencyChars, u"EUR"); }, u"DAY 0.00 USD  (00h:00m:00s) ",
       u"DAY 0.00 EUR  (00h:00m:00s) "},
      {"day in", 0, 1, [] { rec.DayIn = 1024; }, u"DAY 0.00 mB / 0.00 mB (0.00 mB)", u"DAY 1.00 mB / 0.00 mB (1.00 mB)"},
      {"day out", 0, 1, [] { rec.DayOut = 512; }, u"DAY 0.00 mB / 0.00 mB (0.00 mB)", u"DAY 0.00 mB / 0.50 mB (0.50 mB)"},
      {"session cost", 1, 0, [] { rec.SessionCost = 7; }, u"0.00 USD DAY 0.00 USD  MONTH 0.00 USD ",
       u"0.07 USD DAY 0.07 USD  MONTH 0.07 USD "},
      {"month cost", 1, 0, [] { rec.MonthCost = 100; }, u"0.00 USD DAY 0.00 USD  MONTH 0.00 USD ",
       u"0.00 USD DAY 0.00 USD  MONTH 1.00 USD "},
      {"session traffic", 1, 1, [] { rec.SessionIn = 2048; }, u" 0k  DAY 0.00m MONTH 0.00m", u" 2k  DAY 0.00m MONTH 0.00m"},
      {"month traffic", 1, 1, [] { rec.MonthIn = 1024; }, u" 0k  DAY 0.00m MONTH 0.00m", u" 0k  DAY 0.00m MONTH 1.00m"},
      {"going online", 0, 0, [] { rec.Connected = 1; }, u"DAY 0.00 USD  (00h:00m:00s) ",
       u"0.00 USD DAY 0.00 USD  MONTH 0.00 USD "},
      {"the other view", 0, 0, [] { rec.AltView = 1; }, u"DAY 0.00 USD  (00h:00m:00s) ",
       u"DAY 0.00 mB / 0.00 mB (0.00 mB)"},
  };
  auto reset = [](const Case& c) {
    ResetMeterState();
    PutText(rec.currency, kCurrencyChars, u"USD");
    rec.Connected = c.connected;
    rec.AltView = c.alt;
  };
  for (const auto& c : cases) {
    reset(c);
    EXPECT_EQ(Compose(), c.before) << c.name;
    EXPECT_EQ(Compose(), c.before) << c.name << ", again";
    c.change();
    EXPECT_EQ(Compose(), c.after) << c.name;
    reset(c);
    EXPECT_EQ(Compose(), c.before) << c.name << ", back";
  }
}

}  // namespace
