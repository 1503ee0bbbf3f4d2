// The dialogs' number reader: blanks, sign, digits, the character limit and
// saturation past 32 bits.
#include <gtest/gtest.h>

#include <climits>

#include "dialogs/number.h"

namespace {

struct NumberCase {
  const char16_t* text;
  size_t maxChars;
  int32_t expected;
};

TEST(DialogNumber, ReadsTheNumberTheTextBeginsWith) {
  const NumberCase cases[] = {
      {u"", SIZE_MAX, 0},
      {u"abc", SIZE_MAX, 0},
      {u"12abc", SIZE_MAX, 12},
      {u"  42", SIZE_MAX, 42},
      {u"\t\r\n 7", SIZE_MAX, 7},
      {u"+15", SIZE_MAX, 15},
      {u"-15", SIZE_MAX, -15},
      {u"- 15", SIZE_MAX, 0},   // the sign must touch the digits
      {u"+", SIZE_MAX, 0},
      {u"--3", SIZE_MAX, 0},
      {u"007", SIZE_MAX, 7},
      {u"1 2", SIZE_MAX, 1},
      {u"9999999", 7, 9999999},
      {u"12345678", 7, 1234567},  // only the characters the edit accepts
      {u"   12", 3, 0},            // the limit counts the blanks too
      {u"24 h", 5, 24},
      {u"2147483647", SIZE_MAX, INT32_MAX},
      {u"2147483648", SIZE_MAX, INT32_MAX},
      {u"-2147483648", SIZE_MAX, INT32_MIN},
      {u"-2147483649", SIZE_MAX, INT32_MIN},
      {u"99999999999999999999999", SIZE_MAX, INT32_MAX},
      {u"\x0661\x0662", SIZE_MAX, 0},  // only ASCII digits count
  };
  for (const NumberCase& c : cases) {
    std::u16string shown(c.text);
    EXPECT_EQ(LeadingNumber(c.text, c.maxChars), c.expected)
        << "text of " << shown.size() << " characters, first " << int(shown.empty() ? 0 : shown[0]);
  }
}

TEST(DialogNumber, NullTextIsZero) { EXPECT_EQ(LeadingNumber(nullptr), 0); }

TEST(DialogNumber, StopsAtTheLimitEvenWithoutTerminator) {
  const char16_t unterminated[3] = {u'4', u'5', u'6'};
  EXPECT_EQ(LeadingNumber(unterminated, 3), 456);
  EXPECT_EQ(LeadingNumber(unterminated, 2), 45);
}

}  // namespace
