// Parsing the session log.
#include "host/cli/log_reader.h"

#include <charconv>
#include <cstring>

#include "ce/codepage.h"
#include "host/common/text_line.h"

namespace cli {
namespace {

// Reads a decimal number of exactly `digits` digits (0: one to 13) at *p.
// The meter writes 32-bit figures; 13 digits keep any sum of a log's
// records far from overflowing.
bool Number(const std::string& s, size_t* p, int digits, int64_t* out, bool allowSign = false) {
  // *p moves only when the number is accepted. A caller that gets false stops parsing, so the
  // position is not needed afterwards.
  size_t start = *p, end = start;
  if (allowSign && end < s.size() && s[end] == '-') ++end;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  // The sign is not a digit of the count: "-12" counts as two.
  size_t count = end - start - (allowSign && s[start] == '-' ? 1 : 0);
  if (count == 0 || count > 13 || (digits && count != size_t(digits))) return false;
  // The result needs no check: the text is known to be digits with an optional minus, and 13
  // digits fit in 64 bits.
  std::from_chars(s.data() + start, s.data() + end, *out);
  *p = end;
  return true;
}

bool Literal(const std::string& s, size_t* p, const char* text) {
  size_t n = std::strlen(text);
  // compare cuts the length at the end of the string, so a line that ends too early is a mismatch.
  // *p must not lie beyond the end, or compare throws.
  if (s.compare(*p, n, text) != 0) return false;
  *p += n;
  return true;
}

// "X.YY" as cents; the sign applies to the whole amount.
bool Money(const std::string& s, size_t* p, int64_t* cents) {
  // The sign is taken off before the units are read, since "-0" as a number would lose it. "-0.50"
  // gives units 0 and hundredths 50, then -50 cents.
  bool negative = *p < s.size() && s[*p] == '-';
  if (negative) ++*p;
  int64_t units = 0, hundredths = 0;
  if (!Number(s, p, 0, &units) || !Literal(s, p, ".") || !Number(s, p, 2, &hundredths)) return false;
  *cents = (units * 100 + hundredths) * (negative ? -1 : 1);
  return true;
}

std::string FromCodePage(const std::string& bytes) {
  if (bytes.empty()) return {};
  // One UTF-16 unit is reserved per input byte, and the result is cut to the length the conversion
  // returns. A failed conversion gives an empty string.
  std::u16string wide(bytes.size(), u'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), reinterpret_cast<LPWSTR>(wide.data()),
                              int(wide.size()));
  return today::Utf8Text(std::u16string_view(wide.data(), n > 0 ? size_t(n) : 0));
}

bool DateTime(const std::string& s, size_t* p, LogRecord* r) {
  int64_t d, mo, y, h, mi;
  if (!Literal(s, p, "#") || !Number(s, p, 2, &d) || !Literal(s, p, ".") || !Number(s, p, 2, &mo) ||
      !Literal(s, p, ".") || !Number(s, p, 4, &y) || !Literal(s, p, " ") || !Number(s, p, 2, &h) ||
      !Literal(s, p, ":") || !Number(s, p, 2, &mi) || !Literal(s, p, "="))
    return false;
  // Number was called without allowSign, so hour and minute need only an upper bound. The day is
  // compared with 31 whatever the month.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59) return false;
  r->day = int(d), r->month = int(mo), r->year = int(y), r->hour = int(h), r->minute = int(mi);
  return true;
}

}  // namespace

// Fields are written as they are read, so *r may be half filled when this returns false. ParseLog
// therefore uses a fresh record for each line and drops it on failure.
bool ParseLogLine(const std::string& line, LogRecord* r) {
  size_t p = 0;
  if (!DateTime(line, &p, r)) return false;
  // The name may hold "[" itself: the figures begin at the last "[in".
  size_t open = line.rfind("[in");
  if (open == std::string::npos || open < p) return false;
  std::string name = line.substr(p, open - p);
  p = open;
  if (!Literal(line, &p, "[in") || !Number(line, &p, 0, &r->inKB, true) || !Literal(line, &p, " kB;out") ||
      !Number(line, &p, 0, &r->outKB, true) || !Literal(line, &p, " kB;dur") ||
      !Number(line, &p, 0, &r->seconds, true) || !Literal(line, &p, " sec.;cost") || !Money(line, &p, &r->cents) ||
      !Literal(line, &p, " "))
    return false;
  // The length check keeps the closing "]#" behind the cost, so the subtraction below cannot wrap.
  // An empty currency is accepted.
  if (line.size() < p + 2 || line.compare(line.size() - 2, 2, "]#") != 0) return false;
  std::string currency = line.substr(p, line.size() - 2 - p);
  // The limit counts bytes in the device's code page, before the conversion to UTF-8 can lengthen
  // the text.
  if (currency.size() > 5) return false;
  r->name = FromCodePage(name);
  r->currency = FromCodePage(currency);
  return true;
}

LogContents ParseLog(const std::string& bytes) {
  LogContents out;
  size_t start = 0;
  // start may equal the size: after a final CR LF one empty piece is left, which is passed over
  // below and not counted as skipped.
  while (start <= bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    std::string line = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty()) {
      LogRecord r;
      if (ParseLogLine(line, &r)) out.records.push_back(std::move(r));
      else ++out.skipped;
    }
    // Checked after parsing, so a complete last record without its CR LF is still kept.
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return out;
}

// The whole text must be used up, so "2024-03-07" gives 20240307 while "2024-03-07x" is refused.
bool ParseDay(const std::string& text, int* day) {
  size_t p = 0;
  int64_t y, m, d;
  if (!Number(text, &p, 4, &y) || !Literal(text, &p, "-") || !Number(text, &p, 2, &m) || !Literal(text, &p, "-") ||
      !Number(text, &p, 2, &d) || p != text.size() || m < 1 || m > 12 || d < 1 || d > 31)
    return false;
  *day = int(y * 10000 + m * 100 + d);
  return true;
}

}  // namespace cli
