// Conversions between UTF-16 and Windows-1252 / UTF-8: a table of texts and
// their bytes, sizes, terminators, default characters and short buffers.
#include <gtest/gtest.h>

#include <string>

#include "ce/codepage.h"

namespace {

// Two helpers run a conversion with an explicit length into a 64-unit buffer, and the tests
// compare the result with tables or call the functions directly where sizes and errors matter.
// Windows-1252 texts that fit the code page are converted both ways; those that need a default
// character go only outward, since the bytes no longer tell what they were. A conversion that
// returns 0 shows up as an empty string.
std::string ToAnsi(const std::u16string& s, const char* def = nullptr, BOOL* used = nullptr, UINT cp = CP_ACP) {
  char out[64];
  int n = WideCharToMultiByte(cp, 0, s.data(), int(s.size()), out, sizeof out, def, used);
  return std::string(out, size_t(n));
}

// With an explicit length no terminator is added or counted, so n is exactly the number of units
// to keep.
std::u16string FromBytes(const std::string& s, UINT cp) {
  WCHAR out[64];
  int n = MultiByteToWideChar(cp, 0, s.data(), int(s.size()), out, 64);
  return std::u16string(out, size_t(n));
}

TEST(CodePage, Windows1252Table) {
  struct Case { std::u16string wide; std::string ansi; bool usedDefault; };
  const Case cases[] = {
      {u"GPRS 4.96 USD", "GPRS 4.96 USD", false},
      {u"abcdefg\u00e9h", "abcdefg\xe9h", false},  // past the first four units
      {u"abcd\u20ac", "abcd\x80", false},
      {u"abcdefgh\u4e2d", "abcdefgh?", true},
      {u"\u20ac\u201a\u0192\u2026\u2122\u0178", "\x80\x82\x83\x85\x99\x9f", false},
      {u"caf\u00e9 \u00ff\u00a0", "caf\xe9 \xff\xa0", false},
      {u"\u0081\u008d\u008f\u0090\u009d", "\x81\x8d\x8f\x90\x9d", false},  // the five unassigned bytes
      {u"\u0100\u4e2d", "??", true},
      {u"a\U0001F600b", "a?b", true},   // a surrogate pair is one character
      {u"\xD800x", "?x", true},         // a lone surrogate
      {u"\u0085", "?", true},           // a C1 control Windows-1252 lacks
  };
  for (const Case& c : cases) {
    BOOL used = -1;
    EXPECT_EQ(ToAnsi(c.wide, nullptr, &used), c.ansi);
    EXPECT_EQ(used, c.usedDefault ? TRUE : FALSE);
    if (!c.usedDefault) {
      EXPECT_EQ(FromBytes(c.ansi, CP_ACP), c.wide);
    }
  }
  EXPECT_EQ(ToAnsi(u"x\u4e2d", "#"), "x#");
}

TEST(CodePage, Utf8Table) {
  struct Case { std::u16string wide; std::string utf8; };
  const Case cases[] = {
      {u"abc", "abc"}, {u"\u00e9", "\xc3\xa9"}, {u"\u20ac", "\xe2\x82\xac"}, {u"\U0001F600", "\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToAnsi(c.wide, nullptr, nullptr, CP_UTF8), c.utf8);
    EXPECT_EQ(FromBytes(c.utf8, CP_UTF8), c.wide);
  }
  // The literal is split because a hex escape would otherwise take the b as a further digit. The
  // stray 0xFF and the lead byte 0xC3 without its follower each become one U+FFFD.
  EXPECT_EQ(FromBytes("a\xff" "b\xc3", CP_UTF8), u"a\xFFFD" u"b\xFFFD");
  EXPECT_EQ(FromBytes("\xc0\xaf", CP_UTF8), u"\xFFFD\xFFFD");  // overlong
  EXPECT_EQ(ToAnsi(u"\xDC00", nullptr, nullptr, CP_UTF8), "\xef\xbf\xbd");
  BOOL used;
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 8, nullptr, &used), 0);  // no default for UTF-8
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(CodePage, SizesTerminatorsAndShortBuffers) {
  // A null buffer of size 0 only asks for the size needed.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);  // with the terminator
  char out[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, out, 4, nullptr, nullptr), 4);
  EXPECT_EQ(out[3], 0);
  // Four letters and the terminator need 5 bytes, one more than out holds.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abcd", -1, out, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // Byte 0x80 is one character, the euro sign, so with z and the terminator the answer is 3.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x80z", -1, nullptr, 0), 3);
  WCHAR wide[2];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 2), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  for (int bad : {0, -2}) {
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a", bad, out, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(WideCharToMultiByte(1251, 0, u"a", 1, out, 4, nullptr, nullptr), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, 1, wide, 2), 0);
}

}  // namespace
