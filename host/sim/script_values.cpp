// Parsers and printers of the scenario language's value forms.
#include "host/sim/script_values.h"

#include "host/common/text_line.h"

#include <charconv>
#include <cstdio>

namespace scenario {
namespace {

// Converts the value texts of a script into numbers, durations, dates, colours, bytes and UTF-16,
// and prints bytes back as quoted text. The parsers accept a text only as a whole and report
// failure by returning false, leaving the message to the caller; an output may already be changed
// by then, so use it only after true. ParseDecimal lies under the integer, duration, size and date
// forms, and ParseInteger adds hex for ParseU32 and the comma lists. No state is kept between
// calls.
bool ParseDecimal(std::string_view text, int64_t* value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  // Comparing end with the text's end refuses "12x", and ec reports a number beyond 64 bits. A
  // leading minus is accepted, a plus is not.
  return ec == std::errc() && end == text.data() + text.size();
}

// Splits "a,b,c" into exactly `n` integers.
bool ParseList(std::string_view text, int n, int64_t* out) {
  for (int i = 0; i < n; ++i) {
    size_t comma = text.find(',');
    bool last = i == n - 1;
    // A comma must be there for each part but the last, and absent for the last. With n = 2, "1"
    // fails in the first round and "1,2,3" in the second.
    if (last != (comma == std::string_view::npos)) return false;
    std::string_view part = last ? text : text.substr(0, comma);
    if (!ParseInteger(part, &out[i])) return false;
    if (!last) text.remove_prefix(comma + 1);
  }
  return true;
}

bool InInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two digits exactly, within [lo, hi].
bool ParseField(std::string_view text, int lo, int hi, WORD* out) {
  int64_t v = 0;
  // Four digits are accepted only where hi exceeds 99, which is how the year gets through. The
  // width is fixed, so a minute of 7 must be written 07.
  if (text.size() != 2 && !(hi > 99 && text.size() == 4)) return false;
  if (!ParseDecimal(text, &v) || v < lo || v > hi) return false;
  *out = WORD(v);
  return true;
}

}  // namespace

bool ParseInteger(std::string_view text, int64_t* value) {
  bool negative = !text.empty() && text[0] == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    uint64_t v = 0;
    std::string_view hex = digits.substr(2);
    auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
    // Limiting the magnitude to INT64_MAX keeps the negation below from overflowing.
    if (ec != std::errc() || end != hex.data() + hex.size() || v > uint64_t(INT64_MAX)) return false;
    *value = negative ? -int64_t(v) : int64_t(v);
    return true;
  }
  // Testing the first character after the sign refuses "--5". The call below gets the text with
  // its sign, so the lowest 64-bit value still parses.
  if (digits.empty() || digits[0] < '0' || digits[0] > '9') return false;
  return ParseDecimal(text, value);
}

bool ParseU32(std::string_view text, uint32_t* value) {
  int64_t v = 0;
  // Negative numbers down to INT32_MIN are accepted and wrap to the same 32-bit pattern: -1
  // becomes 4294967295.
  if (!ParseInteger(text, &v) || v < INT32_MIN || v > int64_t(UINT32_MAX)) return false;
  *value = uint32_t(uint64_t(v));
  return true;
}

bool ParseDuration(std::string_view text, uint64_t* ms) {
  struct Unit { std::string_view suffix; uint64_t ms; };
  // "ms" has to come before "s", because 500ms ends with both.
  static const Unit kUnits[] = {{"ms", 1}, {"s", 1000}, {"m", 60000}, {"h", 3600000}};
  for (const Unit& unit : kUnits) {
    if (text.size() <= unit.suffix.size() || !text.ends_with(unit.suffix)) continue;
    std::string_view number = text.substr(0, text.size() - unit.suffix.size());
    if (unit.suffix == "s" && number.ends_with("m")) continue;  // "ms" handled above
    size_t dot = number.find('.');
    std::string_view whole = number.substr(0, dot);
    std::string_view frac = dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
    int64_t w = 0;
    if (whole.empty() || whole[0] == '-' || whole[0] == '+' || !ParseDecimal(whole, &w)) return false;
    if (dot != std::string_view::npos && frac.empty()) return false;
    // The fraction in units of 1/1000000000 of the unit, then to milliseconds.
    uint64_t fracMs = 0;
    if (!frac.empty()) {
      if (frac.size() > 9) return false;
      for (char c : frac)
        if (c < '0' || c > '9') return false;
      uint64_t f = 0;
      // Pads the fraction to nine digits. For 3.2s, f is 200000000, times 1000 and divided by
      // 1000000000 gives 200, so the result is 3200 ms.
      for (size_t i = 0; i < 9; ++i) f = f * 10 + (i < frac.size() ? uint64_t(frac[i] - '0') : 0);
      uint64_t scaled = f * unit.ms;  // < 1e9 * 3.6e6: fits 64 bits
      // A fraction that is not a whole number of milliseconds is refused, not rounded: 0.5ms
      // fails, 0.5s is 500.
      if (scaled % 1000000000u != 0) return false;
      fracMs = scaled / 1000000000u;
    }
    // Stopping at half the 64-bit range leaves room to add fracMs, which is less than one unit.
    if (uint64_t(w) > (UINT64_MAX / 2) / unit.ms) return false;
    *ms = uint64_t(w) * unit.ms + fracMs;
    return true;
  }
  return false;
}

bool ParsePoint(std::string_view text, POINT* point) {
  int64_t v[2];
  // The range check must come before the casts to LONG, which would otherwise cut off high bits.
  if (!ParseList(text, 2, v) || !InInt32(v[0]) || !InInt32(v[1])) return false;
  *point = POINT{LONG(v[0]), LONG(v[1])};
  return true;
}

bool ParseRect(std::string_view text, RECT* rect) {
  int64_t v[4];
  if (!ParseList(text, 4, v)) return false;
  for (int64_t x : v)
    if (!InInt32(x)) return false;
  *rect = RECT{LONG(v[0]), LONG(v[1]), LONG(v[2]), LONG(v[3])};
  return true;
}

bool ParseSize(std::string_view text, int* width, int* height) {
  size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  int64_t w = 0, h = 0;
  if (!ParseDecimal(text.substr(0, x), &w) || !ParseDecimal(text.substr(x + 1), &h)) return false;
  // Bounds both sides to 1..4096 before they are narrowed to int.
  if (w < 1 || h < 1 || w > 4096 || h > 4096) return false;
  *width = int(w);
  *height = int(h);
  return true;
}

bool ParseDate(std::string_view text, SYSTEMTIME* date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  WORD y = 0, m = 0, d = 0;
  if (!ParseField(text.substr(0, 4), 1601, 9999, &y) || !ParseField(text.substr(5, 2), 1, 12, &m) ||
      !ParseField(text.substr(8, 2), 1, 31, &d))
    return false;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The table gives February 29 days, so the leap rule is applied here: 2000-02-29 passes,
  // 2100-02-29 does not.
  if (d > kDays[m - 1] || (m == 2 && d == 29 && !leap)) return false;
  // Only the date fields are written, and ParseClock writes only the time fields, so both can fill
  // one SYSTEMTIME in either order.
  date->wYear = y;
  date->wMonth = m;
  date->wDay = d;
  // Day of the week (0 = Sunday), Sakamoto's method.
  static const int kT[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, which puts the leap day at the year's end.
  // For 2008-01-01: 2007 + 501 - 20 + 5 + 0 + 1 = 2494, and 2494 % 7 = 2, a Tuesday.
  int yy = m < 3 ? y - 1 : y;
  date->wDayOfWeek = WORD((yy + yy / 4 - yy / 100 + yy / 400 + kT[m - 1] + d) % 7);
  return true;
}

bool ParseClock(std::string_view text, SYSTEMTIME* time) {
  // The length is tested first, so the fixed positions read after it exist. Seconds may be left
  // out and are then 0.
  if ((text.size() != 5 && text.size() != 8) || text[2] != ':' || (text.size() == 8 && text[5] != ':'))
    return false;
  WORD h = 0, m = 0, s = 0;
  if (!ParseField(text.substr(0, 2), 0, 23, &h) || !ParseField(text.substr(3, 2), 0, 59, &m)) return false;
  if (text.size() == 8 && !ParseField(text.substr(6, 2), 0, 59, &s)) return false;
  time->wHour = h;
  time->wMinute = m;
  time->wSecond = s;
  time->wMilliseconds = 0;
  return true;
}

// COLORREF keeps red in the lowest byte, so red and blue trade places: #FF8000 becomes 0x0080FF.
bool ParseColor(std::string_view text, COLORREF* color) {
  if (text.size() != 7 || text[0] != '#') return false;
  uint32_t rgb = 0;
  for (size_t i = 1; i < 7; ++i) {
    int d = HexDigit(text[i]);
    if (d < 0) return false;
    rgb = rgb * 16 + uint32_t(d);
  }
  *color = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  return true;
}

bool ParseHexBytes(std::string_view text, std::string* bytes) {
  bytes->clear();
  // One comma anywhere makes commas required between all pairs: "0102" and "01,02" pass, "0102,03"
  // does not. Empty text gives no bytes and succeeds.
  bool commas = text.find(',') != std::string_view::npos;
  size_t i = 0;
  while (i < text.size()) {
    if (i + 1 >= text.size()) return false;
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes->push_back(char(hi * 16 + lo));
    i += 2;
    if (commas && i < text.size()) {
      // The second test refuses a comma with nothing after it.
      if (text[i] != ',' || i + 1 == text.size()) return false;
      ++i;
    }
  }
  return true;
}

bool Utf8ToUtf16(std::string_view text, std::u16string* out) {
  out->clear();
  size_t i = 0;
  while (i < text.size()) {
    auto b = uint8_t(text[i]);
    uint32_t cp = 0;
    size_t n = 0;
    if (b < 0x80) { cp = b; n = 1; }
    else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; n = 2; }
    else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; n = 3; }
    else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; n = 4; }
    else return false;
    if (i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      auto c = uint8_t(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // The minimum for each length refuses overlong forms: C0 80 decodes to 0, below 0x80.
    // Surrogate code points are refused too.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600; its upper bits give D83D and its low ten bits DE00.
      out->push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
      out->push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out->push_back(char16_t(cp));
    }
    i += n;
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view text) { return today::Utf8Text(text); }

// Writes only escapes that the script lexer reads, so the printed text can be pasted into a script
// and gives the same bytes.
std::string Quote(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    auto b = uint8_t(c);
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (b >= 0x20 && b < 0x7F) {
          out.push_back(c);
        } else {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", b);
          out += hex;
        }
    }
  }
  return out + "\"";
}

}  // namespace scenario
