// The value forms of the scenario language: numbers, durations, points,
// rectangles, sizes, dates, times, colours, hex bytes. Each parser answers
// false for anything that is not exactly its form, so a script either means
// one thing or is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ce/types.h"

namespace scenario {

// Decimal ("-12", "500") or hex ("0x1f4") integer within int64.
bool ParseInteger(std::string_view text, int64_t* value);
// An integer that fits 32 bits, signed or unsigned ("-1" and "0xFFFFFFFF"
// both give 0xFFFFFFFF).
bool ParseU32(std::string_view text, uint32_t* value);
// "500ms", "3.2s", "5m", "1h", "0s": milliseconds (fractions down to 1 ms;
// anything finer or a missing unit is refused).
bool ParseDuration(std::string_view text, uint64_t* ms);
// "30,10".
bool ParsePoint(std::string_view text, POINT* point);
// "25,0,137,2": left, top, right, bottom.
bool ParseRect(std::string_view text, RECT* rect);
// "240x320".
bool ParseSize(std::string_view text, int* width, int* height);
// "2008-02-03" (date) and "09:05" or "09:05:30" (time).
bool ParseDate(std::string_view text, SYSTEMTIME* date);
bool ParseClock(std::string_view text, SYSTEMTIME* time);
// "#RRGGBB" as a COLORREF (0x00BBGGRR).
bool ParseColor(std::string_view text, COLORREF* color);
// Hex bytes, either "5c,00,41,00" or "5c004100" (an even number of digits).
bool ParseHexBytes(std::string_view text, std::string* bytes);

// The script's text (UTF-8) as UTF-16; false when it is not valid UTF-8.
bool Utf8ToUtf16(std::string_view text, std::u16string* out);
std::string Utf16ToUtf8(std::u16string_view text);
// A byte string as the script would write it: printable ASCII as is, the
// rest as escapes, in quotes.
std::string Quote(std::string_view bytes);

}  // namespace scenario
