// The command line's parsers (log records, setting values, amounts) and the
// days a chart shows.
#include <gtest/gtest.h>

#include "host/cli/chart_days.h"
#include "host/cli/log_reader.h"
#include "host/cli/setting_values.h"

namespace cli {
namespace {

using namespace std::string_literals;

TEST(LogLine, ReadsEveryFieldOfARecord) {
  struct Case {
    std::string line;
    int day, hour;
    int64_t in, out, seconds, cents;
    const char* name;
    const char* currency;
  };
  const Case cases[] = {
      {"#03.02.2008 09:05=GPRS[in1485 kB;out314 kB;dur1200 sec.;cost4.96 USD]#", 3, 9, 1485, 314, 1200, 496, "GPRS",
       "USD"},
      {"#31.12.2007 23:50=a[in[in0 kB;out0 kB;dur5 sec.;cost0.05 ]#", 31, 23, 0, 0, 5, 5, "a[in", ""},
      {"#29.02.2024 00:00=GPRS - Dialing[in1 kB;out2 kB;dur3 sec.;cost0.05 EUR]#", 29, 0, 1, 2, 3, 5,
       "GPRS - Dialing", "EUR"},
      // A NUL (never written by the meter) is kept as the replacement character.
      {"#01.01.2008 00:00=GP\0RS[in1 kB;out2 kB;dur3 sec.;cost0.05 EUR]#"s, 1, 0, 1, 2, 3, 5, "GP\xef\xbf\xbdRS",
       "EUR"},
  };
  for (const Case& c : cases) {
    LogRecord r;
    ASSERT_TRUE(ParseLogLine(c.line, &r)) << c.line;
    EXPECT_EQ(r.day, c.day) << c.line;
    EXPECT_EQ(r.hour, c.hour) << c.line;
    EXPECT_EQ(r.inKB, c.in) << c.line;
    EXPECT_EQ(r.outKB, c.out) << c.line;
    EXPECT_EQ(r.seconds, c.seconds) << c.line;
    EXPECT_EQ(r.cents, c.cents) << c.line;
    EXPECT_EQ(r.name, c.name) << c.line;
    EXPECT_EQ(r.currency, c.currency) << c.line;
  }
}

TEST(LogLine, RefusesWhatIsNoWholeRecord) {
  const char* bad[] = {
      "#03.02.2008 09:05=GPRS[in1485 kB;out314 kB;dur1200 sec.;cost4.96 USD]",   // torn before "#"
      "#03.02.2008 09:05=GPRS[in1485 kB;out3",                                   // torn in the figures
      "#3.02.2008 09:05=GPRS[in1 kB;out1 kB;dur1 sec.;cost0.00 USD]#",           // one-digit day
      "#03.13.2008 09:05=GPRS[in1 kB;out1 kB;dur1 sec.;cost0.00 USD]#",          // month 13
      "#03.02.2008 09:05=GPRS[in1 kB;out1 kB;dur1 sec.;cost0.0 USD]#",           // one decimal
      "#03.02.2008 09:05=GPRS[in1 kB;out1 kB;dur1 sec.;cost0.00 TOOLONG]#",      // currency over 5
      "#31.02.2026 09:05=GPRS[in1 kB;out1 kB;dur1 sec.;cost0.00 USD]#",          // no 31 February
      "#29.02.2025 09:05=GPRS[in1 kB;out1 kB;dur1 sec.;cost0.00 USD]#",          // 2025 is no leap year
      "#31.04.2026 09:05=GPRS[in1 kB;out1 kB;dur1 sec.;cost0.00 USD]#",          // April has 30 days
      "#03.02.2008 09:05=GPRS[in-1 kB;out1 kB;dur1 sec.;cost0.00 USD]#",         // negative figures
      "#03.02.2008 09:05=GPRS[in1 kB;out-1 kB;dur1 sec.;cost0.00 USD]#",
      "#03.02.2008 09:05=GPRS[in1 kB;out1 kB;dur-1 sec.;cost0.00 USD]#",
      "#03.02.2008 09:05=GPRS[in1 kB;out1 kB;dur1 sec.;cost-0.05 USD]#",
      "a foreign line",
      "",
  };
  for (const char* line : bad) {
    LogRecord r;
    EXPECT_FALSE(ParseLogLine(line, &r)) << line;
  }
}

TEST(LogFile, FramingSkipsAndCountsWhatItCannotRead) {
  // The stray "\n" inside the hand-written piece must not split it in two: that piece counts once
  // and the torn last record once, which makes the 2 expected in skipped. Splitting at every line
  // feed would give 3.
  std::string bytes =
      "\r\n#01.03.2026 09:05=wwan0[in1 kB;out2 kB;dur3 sec.;cost0.04 EUR]#"
      "\r\nhand-written\nline"
      "\r\n#02.03.2026 09:05=Caf\xe9[in1 kB;out2 kB;dur3 sec.;cost0.04 EUR]#"
      "\r\n#03.03.2026 09:05=wwan0[in1 kB;o";
  LogContents log = ParseLog(bytes);
  ASSERT_EQ(log.records.size(), 2u);
  EXPECT_EQ(log.skipped, 2);
  EXPECT_EQ(log.records[1].name, "Caf\xc3\xa9");  // Windows-1252 e-acute as UTF-8
}

TEST(DayArgument, TakesOnlyDaysOfTheCalendar) {
  const struct {
    const char* text;
    int day;  // 0: refused
  } cases[] = {{"2026-03-01", 20260301}, {"2024-02-29", 20240229}, {"2026-02-29", 0}, {"2026-02-31", 0},
               {"2026-04-31", 0},        {"2026-13-01", 0},        {"2026-3-01", 0},  {"2026-03-01x", 0}};
  for (const auto& c : cases) {
    int day = 0;
    EXPECT_EQ(ParseDay(c.text, &day), c.day != 0) << c.text;
    if (c.day) {
      EXPECT_EQ(day, c.day) << c.text;
    }
  }
}

TEST(ChartDays, TheLastDayIsLabelledAndTheRangeHasItsYears) {
  namespace chr = std::chrono;
  LogContents log = ParseLog("\r\n#31.12.2026 09:05=wwan0[in7 kB;out2 kB;dur3 sec.;cost0.04 EUR]#");
  const chr::year_month_day end{chr::year(2027), chr::January, chr::day(1)};
  struct Case {
    int days;
    std::vector<std::string> labels;  // the labelled days, oldest first
    const char* range;
  };
  const Case cases[] = {
      {30, {"12-05", "12-08", "12-11", "12-14", "12-17", "12-20", "12-23", "12-26", "12-29", "01-01"},
       "2026-12-03 to 2027-01-01"},
      {3, {"12-30", "12-31", "01-01"}, "2026-12-30 to 2027-01-01"},
      {1, {"01-01"}, "2027-01-01 to 2027-01-01"},
  };
  for (const Case& c : cases) {
    ChartData data = ChartDays(log, end, c.days);
    ASSERT_EQ(data.days.size(), size_t(c.days));
    std::vector<std::string> labels;
    for (const ChartDay& d : data.days)
      if (!d.label.empty()) labels.push_back(d.label);
    EXPECT_EQ(labels, c.labels) << c.days;
    EXPECT_EQ(data.range, c.range) << c.days;
    EXPECT_FALSE(data.days.back().label.empty()) << c.days;
  }
  ChartData three = ChartDays(log, end, 3);
  EXPECT_EQ(three.days[1].inKB, 7);  // 31 December's session
  EXPECT_EQ(three.days[2].inKB, 0);
  EXPECT_EQ(three.currency, "EUR");
}

TEST(SettingValues, AmountsInTheirUnits) {
  struct Case {
    const char* text;
    bool ok;
    int64_t cents;
  };
  // Without a point the digits are cents already, so "250" is 250. With a point they are whole
  // units and "2.5" is also 250. Either side of the point may be empty, but not both, and a third
  // decimal is refused rather than rounded.
  const Case money[] = {{"250", true, 250}, {"2.50", true, 250}, {"2.5", true, 250}, {"2.", true, 200},
                        {".05", true, 5},   {"2.001", false, 0}, {"-1", false, 0},   {"2,50", false, 0},
                        {"", false, 0},     {".", false, 0}};
  for (const Case& c : money) {
    // No accepted case expects -1, so a parser that reports success without writing its result is
    // caught.
    int64_t cents = -1;
    EXPECT_EQ(ParseCents(c.text, &cents), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(cents, c.cents) << c.text;
    }
  }
  // The cents field holds bytes here. Units count in steps of 1024, so "100kB" is 102400, and a
  // bare number is taken as bytes.
  const Case sizes[] = {{"1MB", true, 1048576}, {"100kB", true, 102400}, {"100 KB", true, 102400},
                        {"1GB", true, 1 << 30}, {"512", true, 512},      {"512B", true, 512},
                        {"1.5MB", false, 0},    {"MB", false, 0},        {"-1kB", false, 0}};
  for (const Case& c : sizes) {
    int64_t bytes = -1;
    EXPECT_EQ(ParseSize(c.text, &bytes), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(bytes, c.cents) << c.text;
    }
  }
}

TEST(SettingValues, LimitsKeepTheirEncoding) {
  const Setting* limit = FindSetting("daylimit");
  ASSERT_NE(limit, nullptr);
  struct Case {
    const char* text;
    bool ok;
    uint32_t stored;
    const char* shown;  // as config get prints it
  };
  const Case cases[] = {{"off", true, 0, "off"},           {"5.00", true, 500, "5.00"},
                        {"1048575", true, 1048575, "10485.75"}, {"10485.75", true, 1048575, "10485.75"},
                        {"10485.76", false, 0, ""},         {"1MB", true, 1048576, "1MB"},
                        {"4095MB", true, 4293918720u, "4095MB"}, {"4096MB", true, 4294967295u, "4294967295"},
                        {"1023kB", false, 0, ""}};
  for (const Case& c : cases) {
    StoredValue v;
    std::string error;
    ASSERT_EQ(ParseSettingValue(*limit, c.text, &v, &error), c.ok) << c.text << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find("1048575 cents"), std::string::npos) << error;
      continue;
    }
    uint32_t stored = uint32_t(v.bytes[0]) | uint32_t(v.bytes[1]) << 8 | uint32_t(v.bytes[2]) << 16 |
                      uint32_t(v.bytes[3]) << 24;
    EXPECT_EQ(stored, c.stored) << c.text;
    EXPECT_EQ(FormatSettingValue(*limit, v), c.shown) << c.text;
  }
}

// Past the phone's 4 GiB a limit is the marker with its MiB beside it;
// within, the phone's value alone, in whole kilobytes.
TEST(SettingValues, LargeLimitsBesideTheMarker) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t limit, largeMB;
    const char* shown;
  };
  const Case cases[] = {
      {"50GB", true, 0xFFFFFFFFu, 51200, "50GB"},      {"1.5TB", true, 0xFFFFFFFFu, 1572864, "1536GB"},
      {"100 TB", true, 0xFFFFFFFFu, 104857600, "100TB"}, {"1024TB", true, 0xFFFFFFFFu, 1u << 30, "1024TB"},
      {"4096MB", true, 0xFFFFFFFFu, 4096, "4GB"},       {"4194303.999kB", true, 4294967295u - 1023, 0, "4194303kB"},
      {"4GB", true, 0xFFFFFFFFu, 4096, "4GB"},          {"4.001GB", true, 0xFFFFFFFFu, 4097, "4097MB"},
      {"3.999GB", true, 4293893120u, 0, "4193255kB"},                {"1.001MB", true, 1049600, 0, "1025kB"},
      {"1.5MB", true, 1572864, 0, "1536kB"},           {"1025TB", false, 0, 0, ""},
      {"0.999MB", false, 0, 0, ""},                     {"1.0001GB", false, 0, 0, ""},
      {"1GiB", false, 0, 0, ""},                        {"GB", false, 0, 0, ""}};
  for (const Case& c : cases) {
    LimitValue v;
    ASSERT_EQ(ParseLimitValue(c.text, &v), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(v.limit, c.limit) << c.text;
    EXPECT_EQ(v.largeMB, c.largeMB) << c.text;
    EXPECT_EQ(FormatLimitValue(v), c.shown) << c.text;
    LimitValue back;
    ASSERT_TRUE(ParseLimitValue(FormatLimitValue(v), &back)) << c.text;
    EXPECT_EQ(back.limit, v.limit) << c.text;
    EXPECT_EQ(back.largeMB, v.largeMB) << c.text;
  }
  // The marker without a large limit is the phone's own largest limit.
  EXPECT_EQ(FormatLimitValue(LimitValue{0xFFFFFFFFu, 0}), "4294967295");
}

TEST(SettingValues, TextsFillTheirWholeField) {
  const Setting* currency = FindSetting("Currency");
  ASSERT_NE(currency, nullptr);
  StoredValue v;
  std::string error;
  ASSERT_TRUE(ParseSettingValue(*currency, "\xe2\x82\xac", &v, &error)) << error;  // the euro sign
  // Twelve bytes are five UTF-16 characters and a terminating zero. The three UTF-8 bytes of the
  // euro sign become the single unit 0x20AC, stored low byte first.
  ASSERT_EQ(v.bytes.size(), 12u);
  EXPECT_EQ(v.bytes[0], 0xAC);
  EXPECT_EQ(v.bytes[1], 0x20);
  for (size_t i = 2; i < 12; ++i) EXPECT_EQ(v.bytes[i], 0) << i;
  EXPECT_EQ(FormatSettingValue(*currency, v), "\xe2\x82\xac");
  EXPECT_FALSE(ParseSettingValue(*currency, "DOLLAR", &v, &error));
  EXPECT_NE(error.find("at most 5 characters"), std::string::npos) << error;
}

}  // namespace
}  // namespace cli
