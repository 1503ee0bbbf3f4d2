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
  // The filler leaves no zero in the buffer, so the comparison holds only if ComposeItemText
  // writes its own terminator, even for an empty text.
  for (auto& c : text) c = u'?';
  ComposeItemText(text);
  return std::u16string(text);
}

TEST_F(Views, ChoiceByState) {
  PutText(MeterState.Online1, kTemplateChars, u"on1");
  PutText(MeterState.Online2, kTemplateChars, u"on2");
  PutText(MeterState.Offline1, kTemplateChars, u"off1");
  PutText(MeterState.Offline2, kTemplateChars, u"off2");
  PutText(MeterState.SessionName, kSessionNameChars, u"GPRS - password has expired");
  // StatusMode wins over everything and shows SessionName, connected or not. Otherwise custom
  // chooses templates over built-in formats, Connected chooses online over offline, and AltView 1
  // chooses the first template of the pair, 0 the second.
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
    MeterState.StatusMode = c.status;
    MeterState.Connected = c.connected;
    MeterState.AltView = c.alt;
    MeterState.custom = c.custom;
    EXPECT_EQ(Compose(), c.text) << c.status << c.connected << c.alt << c.custom;
  }
}

TEST_F(Views, BuiltInFormats) {
  PutText(MeterState.currency, kCurrencyChars, u"USD");
  struct Case {
    const char* name;
    int connected, alt;
    void (*setup)();
    const char16_t* text;
  } cases[] = {
      {"offline day", 0, 0, [] { MeterState.DayCost = 1234; MeterState.DayDur = 3661; },
       u"DAY 12.34 USD  (01h:01m:01s) "},
      {"offline day, hours past two digits", 0, 0, [] { MeterState.DayDur = 360000; },
       u"DAY 0.00 USD  (100h:00m:00s) "},
      {"offline traffic", 0, 1, [] { MeterState.DayIn = 1536; MeterState.DayOut = 512; },
       u"DAY 1.50 mB / 0.50 mB (2.00 mB)"},
      {"online cost", 1, 0, [] { MeterState.SessionCost = 5; MeterState.DayCost = 100; MeterState.MonthCost = 1000; },
       u"0.05 USD DAY 1.05 USD  MONTH 10.05 USD "},
      {"online traffic", 1, 1,
       [] {
         // Session figures are bytes, period counters are units of 1024 bytes. 1044480 + 2048 and
         // the two surpluses of 1024 make 1048576 bytes, shown as 1024k. The day adds 1000 + 24 to
         // those 1024 for 2048, or 2.00m; the month adds 3072 for 4096, or 4.00m.
         MeterState.SessionIn = 1048576 - 4096;
         MeterState.SessionOut = 2048;
         MeterState.InSurplus = 1024;
         MeterState.RoundSurplus = 1024;
         MeterState.DayIn = 1000;
         MeterState.DayOut = 24;
         MeterState.MonthIn = 3072;
       },
       u" 1024k  DAY 2.00m MONTH 4.00m"},
      {"offline views ignore the closed session", 0, 0, [] { MeterState.SessionCost = 999; },
       u"DAY 0.00 USD  (00h:00m:00s) "},
  };
  for (const auto& c : cases) {
    // The reset also wipes the currency, so it is set again before the case's own setup runs.
    ResetMeterState();
    PutText(MeterState.currency, kCurrencyChars, u"USD");
    MeterState.Connected = c.connected;
    MeterState.AltView = c.alt;
    c.setup();
    EXPECT_EQ(Compose(), c.text) << c.name;
  }
}

TEST_F(Views, OnlineCostTakesPeriodCountersUnsigned) {
  MeterState.Connected = 1;
  MeterState.DayCost = -1;  // 4294967295 cents
  MeterState.SessionCost = 1;
  // The sum needs more than 32 bits: 4294967295 + 1 is 4294967296 cents, shown as 42949672.96. A
  // 32-bit sum would wrap to 0.00.
  EXPECT_EQ(Compose(), u"0.01  DAY 42949672.96   MONTH 0.01  ");
}

TEST_F(Views, TemplatesAreExpandedFromACopy) {
  MeterState.custom = 1;
  MeterState.DayIn = 2048;
  PutText(MeterState.Offline2, kTemplateChars, u"day %DI mB 100%");
  // %DI becomes the day's 2048 as 2.00, while a percent sign with no code after it comes out as an
  // underscore.
  EXPECT_EQ(Compose(), u"day 2.00 mB 100_");
  // The stored template must keep its codes, or the next composition would have nothing left to
  // expand and the figures would freeze.
  EXPECT_EQ(std::u16string(MeterState.Offline2), u"day %DI mB 100%");
  PutText(MeterState.Offline2, kTemplateChars, u"");
  // An empty template gives an empty text; it does not fall back to the built-in format.
  EXPECT_EQ(Compose(), u"");
}

TEST_F(Views, UnterminatedFieldsAreReadWithinTheirCapacity) {
  // Filling every element leaves no terminator, so only the field's capacity can stop the read.
  // The expected texts keep five characters of the currency and 99 of the name and the template.
  for (auto& c : MeterState.currency) c = u'X';
  for (auto& c : MeterState.SessionName) c = u'n';
  EXPECT_EQ(Compose(), u"DAY 0.00 XXXXX  (00h:00m:00s) ");
  MeterState.StatusMode = 1;
  EXPECT_EQ(Compose(), std::u16string(99, u'n'));
  MeterState.StatusMode = 0;
  MeterState.custom = 1;
  for (auto& c : MeterState.Offline2) c = u'o';
  EXPECT_EQ(Compose(), std::u16string(99, u'o'));
}

}  // namespace
