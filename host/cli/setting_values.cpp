// Typing and showing setting values.
#include "host/cli/setting_values.h"

#include <strings.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "ce/codepage.h"
#include "ce/registry.h"
#include "host/common/text_line.h"

namespace cli {
namespace {

// The whole text must be one decimal number: spaces, a plus sign, trailing characters and overflow
// are refused. A minus is accepted, so callers check the range.
bool ParseWhole(std::string_view text, int64_t* value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Stores the low byte first, as DwordOf reads it back: 1048576 (0x00100000) becomes 00 00 10 00.
// Callers keep the value within 32 bits.
StoredValue Dword(int64_t value) {
  uint32_t v = uint32_t(value);
  StoredValue out;
  out.type = REG_DWORD;
  out.bytes = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return out;
}

// Names are tried before numbers, so "Red" and "2" both give colour 2. The value itself indexes
// choices, so the setting needs a name for each value from min to max.
bool NameIndex(const Setting& s, const std::string& text, int64_t* index) {
  for (int64_t i = s.min; i <= s.max; ++i)
    if (strcasecmp(s.choices[i], text.c_str()) == 0) return *index = i, true;
  return ParseWhole(text, index) && *index >= s.min && *index <= s.max;
}

// For the action key this gives "none, connect, menu, view (or 0..3)".
std::string Choices(const Setting& s) {
  std::string out;
  for (int64_t i = s.min; i <= s.max; ++i) out += (out.empty() ? "" : ", ") + std::string(s.choices[i]);
  return out + " (or " + std::to_string(s.min) + ".." + std::to_string(s.max) + ")";
}

std::string MoneyText(int64_t cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  return text;
}

bool ParseText(const Setting& s, const std::string& text, StoredValue* out, std::string* error) {
  // UTF-8 never turns into more UTF-16 units than it has bytes, so this buffer is large enough for
  // any input.
  std::u16string wide(text.size() + 1, u'\0');
  int n = text.empty() ? 0
                       : MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()),
                                             reinterpret_cast<LPWSTR>(wide.data()), int(wide.size()));
  if (!text.empty() && n <= 0) {
    *error = "the text is not valid UTF-8";
    return false;
  }
  // n counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts as
  // two.
  if (n > s.max) {
    *error = "at most " + std::to_string(s.max) + " characters, not " + std::to_string(n);
    return false;
  }
  out->type = REG_BINARY;
  // The field is stored at full size with its terminator, whatever the text's length: currency,
  // with at most 5 characters, takes 12 bytes. The zero fill ends the text.
  out->bytes.assign(size_t(s.max + 1) * 2, 0);
  std::memcpy(out->bytes.data(), wide.data(), size_t(n) * 2);
  return true;
}

constexpr int64_t kMiB = int64_t(1) << 20;
constexpr int64_t kLargestLimitMiB = int64_t(1) << 30;  // 1024 TB

// A traffic amount: a number with up to three decimals and a 1024-based
// unit, rounded down to whole kilobytes.
bool ParseTraffic(const std::string& text, int64_t* bytes) {
  static const struct {
    const char* suffix;
    int64_t factor;
  } kUnits[] = {{"TB", int64_t(1) << 40}, {"GB", 1 << 30}, {"MB", 1 << 20}, {"kB", 1 << 10}};
  for (const auto& u : kUnits) {
    size_t n = std::strlen(u.suffix);
    if (text.size() <= n || strcasecmp(text.c_str() + text.size() - n, u.suffix) != 0) continue;
    std::string number = text.substr(0, text.size() - n);
    while (!number.empty() && number.back() == ' ') number.pop_back();
    size_t dot = number.find('.');
    std::string whole = number.substr(0, dot), fraction = dot == std::string::npos ? "" : number.substr(dot + 1);
    int64_t units = 0, part = 0;
    if (whole.empty() || !ParseWhole(whole, &units) || units < 0 || units > kLargestLimitMiB) return false;
    if (fraction.size() > 3 || (!fraction.empty() && (!ParseWhole(fraction, &part) || part < 0))) return false;
    for (size_t i = fraction.size(); i < 3; ++i) part *= 10;
    __int128 total = __int128(units) * u.factor + __int128(part) * u.factor / 1000;
    if (total > __int128(kLargestLimitMiB) * kMiB) return false;
    *bytes = int64_t(total) / 1024 * 1024;
    return true;
  }
  return false;
}

bool ParseLimit(const std::string& text, StoredValue* out) {
  LimitValue v;
  if (!ParseLimitValue(text, &v)) return false;
  *out = Dword(v.limit);
  return true;
}

// Reads four bytes without a check; FormatSettingValue calls it only after testing the size.
uint32_t DwordOf(const StoredValue& v) {
  return uint32_t(v.bytes[0]) | uint32_t(v.bytes[1]) << 8 | uint32_t(v.bytes[2]) << 16 | uint32_t(v.bytes[3]) << 24;
}

}  // namespace

bool ParseLimitValue(const std::string& text, LimitValue* out) {
  int64_t value = 0;
  *out = LimitValue{};
  if (strcasecmp(text.c_str(), "off") == 0 || text == "0") return true;
  bool sized = !text.empty() && std::isalpha(static_cast<unsigned char>(text.back()));
  if (!sized) {
    if (!ParseCents(text, &value) || value < 1 || value > 1048575) return false;
    out->limit = uint32_t(value);
    return true;
  }
  if (!ParseTraffic(text, &value) || value < kMiB) return false;
  if (value <= 0xFFFFFFFFLL) {
    out->limit = uint32_t(value);
  } else {
    out->limit = 0xFFFFFFFFu;
    out->largeMB = uint32_t(value / kMiB);
  }
  return true;
}

std::string FormatLimitValue(const LimitValue& v) {
  if (v.limit == 0xFFFFFFFFu && v.largeMB != 0) {
    if (v.largeMB % (1u << 20) == 0) return std::to_string(v.largeMB >> 20) + "TB";
    if (v.largeMB % 1024 == 0) return std::to_string(v.largeMB / 1024) + "GB";
    return std::to_string(v.largeMB) + "MB";
  }
  if (v.limit == 0) return "off";
  return v.limit < 1048576 ? MoneyText(v.limit) : FormatSize(v.limit);
}

bool ParseCents(const std::string& text, int64_t* cents) {
  size_t dot = text.find('.');
  // Without a dot the number is cents, so "2" is 2 cents while "2.00" is 200.
  if (dot == std::string::npos) return ParseWhole(text, cents) && *cents >= 0;
  std::string units = text.substr(0, dot), fraction = text.substr(dot + 1);
  // Either side of the dot may be empty, but not both: ".5" is 50 cents, "2." is 200, and "." is
  // refused.
  if (fraction.size() > 2 || (units.empty() && fraction.empty())) return false;
  int64_t whole = 0, part = 0;
  if (!units.empty() && !ParseWhole(units, &whole)) return false;
  if (!fraction.empty() && !ParseWhole(fraction, &part)) return false;
  // A single decimal means tenths: "2.5" reads 5, which becomes 50, for 250 cents in all.
  if (fraction.size() == 1) part *= 10;
  if (whole < 0 || part < 0 || whole > 1000000000) return false;
  *cents = whole * 100 + part;
  return true;
}

bool ParseSize(const std::string& text, int64_t* bytes) {
  static const struct {
    const char* suffix;
    int64_t factor;
  } kUnits[] = {{"GB", 1 << 30}, {"MB", 1 << 20}, {"kB", 1 << 10}, {"B", 1}};
  // The order matters: "B" also ends the other suffixes, so it must come last. Tried first, it
  // would leave "5M" of "5MB", which is no number.
  for (const auto& u : kUnits) {
    size_t n = std::strlen(u.suffix);
    if (text.size() > n && strcasecmp(text.c_str() + text.size() - n, u.suffix) == 0) {
      int64_t number = 0;
      std::string digits = text.substr(0, text.size() - n);
      while (!digits.empty() && digits.back() == ' ') digits.pop_back();
      // Dividing the cap by the factor tests the product before it is formed. The result stays
      // within 2^40 bytes, so at most "1024GB" passes.
      if (!ParseWhole(digits, &number) || number < 0 || number > (int64_t(1) << 40) / u.factor) return false;
      *bytes = number * u.factor;
      return true;
    }
  }
  return ParseWhole(text, bytes) && *bytes >= 0;
}

// Uses the largest unit that divides exactly, so that ParseSize reads back the same number:
// 1572864 gives "1536kB", 1500 gives "1500". GB is not used, so 2^30 gives "1024MB".
std::string FormatSize(int64_t bytes) {
  if (bytes != 0 && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + "MB";
  if (bytes != 0 && bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + "kB";
  return std::to_string(bytes);
}

std::string AllowedValues(const Setting& s) {
  std::string range = std::to_string(s.min) + ".." + std::to_string(s.max);
  switch (s.kind) {
    case SettingKind::Flag: return "on or off";
    case SettingKind::Number: return range + " (" + s.unit + ")";
    case SettingKind::Cents: return "0.." + MoneyText(s.max) + " currency units (\"2.00\") or 0.." + std::to_string(s.max) + " cents";
    case SettingKind::Size:
      return std::to_string(s.min) + ".." + std::to_string(s.max) + " bytes (\"1MB\", \"100kB\", bytes)";
    case SettingKind::Limit:
      return "off; money 0.01..10485.75 (\"5.00\") or 1..1048575 cents; traffic 1MB..1024TB (\"500MB\", \"50GB\", "
             "\"1.5TB\"; 1024-based: 1kB = 1024 bytes, 1MB = 1024kB, 1GB = 1024MB, 1TB = 1024GB)";
    case SettingKind::Colour: return Choices(s);
    case SettingKind::Choice: return Choices(s);
    case SettingKind::Text: return "text of at most " + std::to_string(s.max) + " characters";
  }
  return range;
}

bool ParseSettingValue(const Setting& s, const std::string& text, StoredValue* out, std::string* error) {
  int64_t value = 0;
  bool ok = false;
  switch (s.kind) {
    case SettingKind::Flag:
      if (strcasecmp(text.c_str(), "on") == 0 || text == "1") value = 1, ok = true;
      if (strcasecmp(text.c_str(), "off") == 0 || text == "0") value = 0, ok = true;
      break;
    case SettingKind::Number: ok = ParseWhole(text, &value); break;
    case SettingKind::Cents: ok = ParseCents(text, &value); break;
    case SettingKind::Size: ok = ParseSize(text, &value); break;
    // Limits and texts return from inside the switch, since they fill *out and check their ranges
    // themselves. The other kinds go on to the common check below.
    case SettingKind::Limit:
      if (ParseLimit(text, out)) return true;
      *error = "\"" + text + "\" is not a value of " + s.name + ": " + AllowedValues(s);
      return false;
    case SettingKind::Colour:
    case SettingKind::Choice: ok = NameIndex(s, text, &value); break;
    case SettingKind::Text:
      if (ParseText(s, text, out, error)) return true;
      *error = s.name + std::string(": ") + *error;
      return false;
  }
  // ok covers the form of the text and the comparison covers the table's range. *out is written
  // only after both pass.
  if (!ok || value < s.min || value > s.max) {
    *error = "\"" + text + "\" is not a value of " + s.name + ": " + AllowedValues(s);
    return false;
  }
  *out = Dword(value);
  return true;
}

std::string FormatSettingValue(const Setting& s, const StoredValue& v) {
  bool dword = v.bytes.size() == 4;
  if (s.kind == SettingKind::Text) {
    size_t chars = v.bytes.size() / 2, n = 0;
    std::u16string wide(chars, u'\0');
    std::memcpy(wide.data(), v.bytes.data(), chars * 2);
    while (n < chars && wide[n] != 0) ++n;
    return today::Utf8Text(std::u16string_view(wide.data(), n));
  }
  if (!dword) {
    std::string hex;
    char b[4];
    for (uint8_t c : v.bytes) std::snprintf(b, sizeof b, "%02x", c), hex += b;
    return "hex:" + hex;
  }
  uint32_t raw = DwordOf(v);
  int32_t value = int32_t(raw);
  switch (s.kind) {
    case SettingKind::Flag: return value > 0 ? "on" : "off";
    case SettingKind::Cents: return MoneyText(value);
    case SettingKind::Size: return FormatSize(value);
    case SettingKind::Limit: return FormatLimitValue(LimitValue{raw, 0});
    case SettingKind::Colour: {
      int8_t index = int8_t(raw & 0xFF);
      return index >= 0 && index <= 7 ? s.choices[index] : std::to_string(index);
    }
    case SettingKind::Choice:
      // "prior" is a one-byte field carried in the low byte, as colours are.
      if (std::strcmp(s.name, "prior") == 0) value = int8_t(raw & 0xFF);
      return value >= s.min && value <= s.max ? s.choices[value] : std::to_string(value);
    default: return std::to_string(value);
  }
}

}  // namespace cli
