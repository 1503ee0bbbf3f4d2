// The UTF-16 formatter: a table of directives against their exact texts,
// cut output, and floating-point rounding as the C library's printf.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ce/format.h"

namespace {

// Formats through the va_list entry point into 256 units and returns what stands before the first
// terminator, so a text of 256 units or more would come back cut. A negative result fails the test
// but does not stop it.
std::u16string F(LPCWSTR format, ...) {
  WCHAR buffer[256];
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf(buffer, 256, format, args);
  va_end(args);
  EXPECT_GE(n, 0);
  return buffer;
}

// Cuts each 16-bit unit to one char, which keeps the text intact only for ASCII; expected texts
// must stay within that.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(Format, Table) {
  const char16_t* text = u"GPRS";
  struct Case { std::u16string got; const char* want; };
  const Case cases[] = {
      {F(u"%d", 42), "42"},
      {F(u"%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042"},
      {F(u"%d", INT_MIN), "-2147483648"},
      {F(u"%d %d %d|%d", 0, -1, INT_MAX, 7), "0 -1 2147483647|7"},
      {F(u"%ld", INT32_MIN), "-2147483648"},
      {F(u"%u %x %X %o", 4294967295u, 255u, 255u, 8u), "4294967295 ff FF 10"},
      {F(u"%#x %#o %#x", 255u, 8u, 0u), "0xff 010 0"},
      {F(u"%#.3o|%#.0o|%#5.4x", 8u, 0u, 10u), "010|0|0x000a"},
      {F(u"%+d % d %+d", 5, 5, -5), "+5  5 -5"},
      {F(u"%.3d|%6.3d|%.0d", 7, 7, 0), "007|   007|"},
      {F(u"%lld %I64d %I64u", -9000000000LL, INT64_MIN, UINT64_MAX),
       "-9000000000 -9223372036854775808 18446744073709551615"},
      {F(u"%hd %hu", 70000, 70000), "4464 4464"},
      {F(u"%*d|%-*d|%.*s", 4, 1, 3, 2, 2, u"abc"), "   1|2  |ab"},
      {F(u"%*d", -3, 9), "9  "},
      {F(u"%02d.%02d.%04d %02d:%02d", 3, 2, 2008, 9, 5), "03.02.2008 09:05"},
      {F(u"%s|%6s|%-6s|%.2s", text, text, text, text), "GPRS|  GPRS|GPRS  |GP"},
      {F(u"%S|%hs|%ls", "narrow", "hs", u"ls"), "narrow|hs|ls"},
      {F(u"%c%c|%3c", u'o', u'k', u'x'), "ok|  x"},
      {F(u"%s %S", (const WCHAR*)nullptr, (const char*)nullptr), "(null) (null)"},
      {F(u"100%% %y %"), "100% %y %"},
      {F(u"%.2f %.2f %.2f %.2f", 0.005, 1.005, 2.675, 4.96), "0.01 1.00 2.67 4.96"},
      {F(u"%.2f %8.3f %-8.1f| %+.0f %e %g", -0.004, 3.14159, 2.5, 2.5, 12345.678, 0.0001), "-0.00    3.142 2.5     | +2 1.234568e+04 0.0001"},
      {F(u"%f %5.1f", HUGE_VAL, -HUGE_VAL), "inf  -inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(Narrow(c.got), c.want);
}

TEST(Format, FloatsRoundAsTheCLibraryDoes) {
  // Of these only 0.125 is an exact binary fraction and so a true tie at two decimals; the others
  // lie slightly above or below what is written here. The expected text comes from snprintf at run
  // time, not from a table.
  for (double v : {0.005, 0.015, 0.025, 0.125, 1.005, 2.675, 4.955, 12345.675, -1.005, 1e-10}) {
    char want[64];
    std::snprintf(want, sizeof want, "%.2f", v);
    EXPECT_EQ(Narrow(F(u"%.2f", v)), want) << v;
  }
}

// Every fixed-notation directive against the C library's own text, over
// values of every magnitude: ties, the largest doubles below 2^63 and past
// it, subnormals, negative zero and pseudo-random bit patterns.
TEST(Format, FixedNotationIsTheCLibrarysForEveryValue) {
  const struct { const char16_t* wide; const char* narrow; } formats[] = {
      {u"%.2f", "%.2f"},       {u"%f", "%f"},           {u"%.0f", "%.0f"},     {u"%#.0f", "%#.0f"},
      {u"%+08.3f", "%+08.3f"}, {u"% .15f", "% .15f"},   {u"%-12.1f|", "%-12.1f|"},
      {u"%.15F", "%.15F"},     {u"%.16f", "%.16f"},     {u"%012.4f", "%012.4f"}, {u"%5.1f", "%5.1f"},
  };
  std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 0.005, 1.005, 2.675,
                                4.955, 1e15 + 0.5, 999999.9999995, 0.05, 9.995, 4294967295.0,
                                9223372036854774784.0, -9223372036854774784.0, 9223372036854775808.0,
                                1.8446744073709552e19, 1e300, 5e-324, -5e-324, 2.2250738585072014e-308,
                                1e-16, 5e-16, 0.0000005, 0.00000049999999999999994};
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 3000; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    // Exponents from 2^-60 to 2^70 mostly, any sign and mantissa.
    uint64_t bits = (state & 0x800FFFFFFFFFFFFFu) | (uint64_t((state >> 52) % 131 + 1023 - 60) << 52);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
    values.push_back(double(int64_t(state % 2000001) - 1000000) / 100.0);  // cents, as the item shows
  }
  for (const auto& format : formats) {
    for (double v : values) {
      char want[512];
      std::snprintf(want, sizeof want, format.narrow, v);
      WCHAR got[512];
      int n = _snwprintf(got, 512, format.wide, v);
      ASSERT_EQ(Narrow(got), want) << format.narrow << " of " << v;
      ASSERT_EQ(n, int(std::strlen(want)));
    }
  }
}

TEST(Format, CutOutputIsTerminatedAndReportsTheFullLength) {
  WCHAR buffer[8];
  for (WCHAR& c : buffer) c = u'#';
  EXPECT_EQ(_snwprintf(buffer, 5, u"%s=%d", u"value", 12345), 11);
  EXPECT_EQ(std::u16string(buffer), u"valu");
  EXPECT_EQ(buffer[5], u'#');  // nothing written past count
  EXPECT_EQ(_snwprintf(buffer, 1, u"abc"), 3);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(_snwprintf(nullptr, 0, u"%08d", 1), 8);
  // Counting only, past the first character: padding and texts touch no buffer.
  EXPECT_EQ(_snwprintf(nullptr, 0, u"ab%5d%s|%-3c", 1, u"cd", u'e'), 13);
  EXPECT_EQ(_snwprintf(buffer, 8, u"%1000d", 1), 1000);
  EXPECT_EQ(std::u16string(buffer), u"       ");
}

// Texts longer than any room kept on the stack come out whole.
TEST(Format, LongConversionsAreWhole) {
  std::string narrow(300, 'n');
  std::u16string wide(300, u'w');
  WCHAR buffer[1024];
  EXPECT_EQ(_snwprintf(buffer, 1024, u"%S|%s", narrow.c_str(), wide.c_str()), 601);
  EXPECT_EQ(std::u16string(buffer), std::u16string(300, u'n') + u"|" + wide);
  // The second part is "1." with 150 digits and "e+00", 2 + 150 + 4 = 156 units.
  EXPECT_EQ(_snwprintf(buffer, 1024, u"%200.1f|%.150e", 1.5, 1.0), 200 + 1 + 156);
  // The number ends at index 199 and the bar stands at 200, so the six units from 195 on are two
  // spaces, "1.5" and the bar.
  EXPECT_EQ(std::u16string(buffer).substr(195, 6), u"  1.5|");
  EXPECT_EQ(_snwprintf(buffer, 8, u"%.100000000d", 7), 100000000);  // counted, not built
  EXPECT_EQ(std::u16string(buffer), u"0000000");
}

TEST(Format, WsprintfAssumes1024Characters) {
  WCHAR buffer[1024];
  EXPECT_EQ(wsprintfW(buffer, u"%d kB", 1485), 7);
  EXPECT_EQ(std::u16string(buffer), u"1485 kB");
  // No count is passed, so the limit is built in: 1023 units and a terminator. The result is what
  // was written, not the full 2000 that _snwprintf would report.
  EXPECT_EQ(wsprintfW(buffer, u"%2000d", 1), 1023);
  EXPECT_EQ(buffer[1023], 0);
}

}  // namespace
