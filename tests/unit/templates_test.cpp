// Custom view templates: every field's text with the figures the behaviour
// names, invalid fields, and templates of hostile content that must expand
// within their 100 characters.
#include <gtest/gtest.h>

#include <string>

#include "display/templates.h"
#include "core/meter_state.h"
#include "support/meter_state_reset.h"

namespace {

// Fills the global MeterState, expands a template in place and compares the whole resulting text.
// Expand and SetName prepare the two bounded buffers involved, the template text and the session
// name. A field is a percent sign and two letters, the first choosing session or period and the
// second the figure. Since fields are read from shared state, it is reset before and after each
// test.
class Templates : public ::testing::Test {
 protected:
  void SetUp() override { ResetMeterState(); }
  void TearDown() override { ResetMeterState(); }
};

std::u16string Expand(const std::u16string& source) {
  WCHAR text[kItemTextChars] = {};
  source.copy(text, kItemTextChars - 1);
  ExpandTemplate(rec, text);
  return std::u16string(text);
}

void SetName(const std::u16string& name) {
  for (auto& c : rec.SessionName) c = 0;
  name.copy(rec.SessionName, kSessionNameChars - 1);
}

TEST_F(Templates, SessionFieldsOnline) {
  rec.Connected = 1;
  rec.SessionIn = 10000;
  rec.SessionOut = 3000;
  rec.SessionCost = 25;
  rec.SessionDur = 3725;
  rec.SessionStart.wHour = 9;
  rec.SessionStart.wMinute = 5;
  rec.SessionSpeed = 115200;
  SetName(u"GPRS");
  struct { const char16_t* tmpl; const char16_t* text; } cases[] = {
      {u"in %CI kB!", u"in 9 kB!"},
      {u"%CO", u"2"},
      {u"%CA", u"12"},
      {u"%CC", u"0.25"},
      {u"%CD", u"01h:02m:05s"},
      {u"%CT", u"09:05"},
      {u"%CN", u"GPRS"},
      {u"%CS", u"112.50"},
      {u"%CR", u"0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.tmpl), c.text) << std::string(c.tmpl, c.tmpl + 3);
}

// The session's traffic fields with the rounding surpluses: added while
// online (half the shared surplus to each direction, a lone odd byte only to
// the total), already folded in once the session has closed.
TEST_F(Templates, SessionTrafficWithSurpluses) {
  const struct {
    const char* name;
    int32_t connected, in, out, inSurplus, roundSurplus;
    int64_t cost;
    const char16_t* tmpl;
    const char16_t* text;
  } cases[] = {
      {"an odd surplus counts whole in the total only", 1, 1023, 0, 0, 1, 0, u"%CA %CI %CO", u"1 0 0"},
      {"surpluses add while online", 1, 1024, 1024, 2048, 4096, 0, u"%CI %CO %CA %CR", u"5 3 8 6"},
      {"a closed session shows its stored figures", 0, 1521600, 321600, 0, 43200, 496, u"%CI %CO %CA %CR %CC",
       u"1485 314 1800 42 4.96"},
  };
  for (const auto& c : cases) {
    ResetMeterState();
    rec.Connected = c.connected;
    rec.SessionIn = c.in;
    rec.SessionOut = c.out;
    rec.InSurplus = c.inSurplus;
    rec.RoundSurplus = c.roundSurplus;
    rec.SessionCost = c.cost;
    EXPECT_EQ(Expand(c.tmpl), c.text) << c.name;
  }
}

TEST_F(Templates, PeriodFields) {
  rec.DayIn = 2048;
  rec.DayOut = 1024;
  rec.DayCost = 150;
  rec.SessionCost = 25;
  rec.SessionIn = 1048576;
  rec.MonthIn = 512;
  rec.MonthCost = 1000;
  rec.TotalOut = 1536;
  rec.TotalCost = -1;  // 4294967295 cents as an unsigned counter
  rec.TotalDur = 360000;
  rec.DayDur = 60;
  rec.SessionDur = 3600;
  struct { int connected; const char16_t* tmpl; const char16_t* text; } cases[] = {
      {0, u"%DA", u"3.00"},
      {0, u"%DC", u"1.50"},
      {1, u"%DC", u"1.75"},
      {1, u"%CC", u"0.25"},
      {1, u"%DI %DO", u"3.00 1.00"},
      {1, u"%DA", u"4.00"},
      {0, u"%MI %MO %MA %MC", u"0.50 0.00 0.50 10.00"},
      {1, u"%MI", u"1.50"},
      {0, u"%AO %AA", u"1.50 1.50"},
      {0, u"%AC", u"42949672.95"},
      {0, u"%AD", u"100h:00m:00s"},
      {0, u"%DD", u"00h:01m:00s"},
      {1, u"%DD", u"01h:01m:00s"},
  };
  for (const auto& c : cases) {
    rec.Connected = c.connected;
    EXPECT_EQ(Expand(c.tmpl), c.text) << std::string(c.tmpl, c.tmpl + 3) << " online " << c.connected;
  }
}

TEST_F(Templates, DurationsSplitSignedForTheSessionUnsignedForPeriods) {
  rec.SessionDur = -3725;
  rec.DayDur = -1;  // 4294967295 s unsigned
  EXPECT_EQ(Expand(u"%CD"), u"-1h:-2m:-5s");
  EXPECT_EQ(Expand(u"%DD"), u"1193046h:28m:15s");
}

TEST_F(Templates, StartTimeBeforeAnySessionIsMidnight) { EXPECT_EQ(Expand(u"%CT"), u"00:00"); }

TEST_F(Templates, InvalidFieldsBecomeUnderscore) {
  // Letters are case sensitive, and N, T, S and R exist for the session alone. An invalid field
  // loses just its percent sign and scanning resumes at the next character, so in %%CA the first
  // sign becomes an underscore and %CA still expands. A doubled sign is no escape.
  struct { const char16_t* tmpl; const char16_t* text; } cases[] = {
      {u"", u""},
      {u"plain text", u"plain text"},
      {u"%X1", u"_X1"},
      {u"%cA", u"_cA"},
      {u"%DN", u"_DN"},
      {u"%DT %MS %AR", u"_DT _MS _AR"},
      {u"100%", u"100_"},
      {u"end %C", u"end _C"},
      {u"%%CA", u"_0"},
      {u"%", u"_"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.tmpl), c.text);
}

TEST_F(Templates, FormatFieldWritesFieldAndRest) {
  rec.SessionIn = 2048;
  WCHAR out[kItemTextChars];
  out[0] = u'x';
  EXPECT_TRUE(FormatField(rec, u"CI kB", out));
  EXPECT_EQ(std::u16string(out), u"2 kB");
  out[0] = u'x';
  struct { const char16_t* pair; } invalid[] = {{u""}, {u"C"}, {u"Cx"}, {u"ZZ"}, {u"DS"}};
  for (const auto& c : invalid) {
    EXPECT_FALSE(FormatField(rec, c.pair, out));
    EXPECT_EQ(out[0], u'x');  // nothing written
  }
}

TEST_F(Templates, AFieldInsideAnInsertedNameStaysLiteral) {
  SetName(u"%CN%CN");
  // Scanning has to continue behind the inserted text; rescanning it would expand the name inside
  // itself.
  EXPECT_EQ(Expand(u"%CN|%CN"), u"%CN%CN|%CN%CN");
}

TEST_F(Templates, LongExpansionsAreCutAtTheBuffer) {
  SetName(std::u16string(99, u'n'));
  // The limit is 99 characters plus the terminator. In the second case ab leaves room for 97 of
  // the name, and the literal cd after it is dropped.
  struct { std::u16string tmpl; std::u16string text; } cases[] = {
      {u"%CN", std::u16string(99, u'n')},
      {u"ab%CNcd", u"ab" + std::u16string(97, u'n')},
      {std::u16string(96, u'a') + u"%CN", std::u16string(96, u'a') + u"nnn"},
      {std::u16string(99, u'%'), std::u16string(99, u'_')},
      {std::u16string(97, u'x') + u"%C", std::u16string(97, u'x') + u"_C"},
  };
  for (const auto& c : cases) {
    std::u16string got = Expand(c.tmpl);
    EXPECT_EQ(got.size(), c.text.size());
    EXPECT_EQ(got, c.text);
  }
}

TEST_F(Templates, ManyFieldsFillNoMoreThanTheBuffer) {
  rec.SessionCost = INT64_MAX;
  rec.TotalCost = -1;
  std::u16string tmpl;
  while (tmpl.size() + 3 <= 99) tmpl += u"%AC";
  std::u16string got = Expand(tmpl);
  EXPECT_EQ(got.size(), 99u);
}

TEST_F(Templates, UnterminatedBufferAndControlCharactersStayInside) {
  WCHAR text[kItemTextChars + 1];
  for (auto& c : text) c = u'%';
  text[kItemTextChars] = u'!';  // a guard after the buffer
  text[5] = u'\r';
  text[6] = u'\n';
  text[7] = 1;
  ExpandTemplate(rec, text);
  EXPECT_EQ(text[kItemTextChars - 1], 0);
  EXPECT_EQ(text[kItemTextChars], u'!');
  EXPECT_EQ(text[5], u'\r');
  EXPECT_EQ(text[0], u'_');
}

TEST_F(Templates, UnterminatedNameIsReadWithinItsField) {
  for (auto& c : rec.SessionName) c = u'n';
  EXPECT_EQ(Expand(u"%CN"), std::u16string(99, u'n'));
}

}  // namespace
