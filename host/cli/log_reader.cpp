// Parsing the session log.
#include "host/cli/log_reader.h"

#include <charconv>
#include <chrono>
#include <cstring>

#include "ce/codepage.h"
#include "host/common/text_line.h"

namespace cli {
namespace {

// Reads a decimal number of exactly `digits` digits (0: one to 13) at *p.
// The meter writes 32-bit figures; 13 digits keep any sum of a log's
// records far from overflowing.
// No sign: the meter's figures are never negative, so a "-" is damage.
bool Number(const std::string& s, size_t* p, int digits, int64_t* out) {
  size_t start = *p, end = start;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  size_t count = end - start;
  if (count == 0 || count > 13 || (digits && count != size_t(digits))) return false;
  std::from_chars(s.data() + start, s.data() + end, *out);
  *p = end;
  return true;
}

bool Literal(const std::string& s, size_t* p, const char* text) {
  size_t n = std::strlen(text);
  if (s.compare(*p, n, text) != 0) return false;
  *p += n;
  return true;
}

// "X.YY" as cents.
bool Money(const std::string& s, size_t* p, int64_t* cents) {
  int64_t units = 0, hundredths = 0;
  if (!Number(s, p, 0, &units) || !Literal(s, p, ".") || !Number(s, p, 2, &hundredths)) return false;
  *cents = units * 100 + hundredths;
  return true;
}

// A day of the calendar (31.02 and 29.02 of a common year are none).
bool RealDay(int64_t year, int64_t month, int64_t day) {
  namespace chr = std::chrono;
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
         chr::year_month_day{chr::year(int(year)), chr::month(unsigned(month)), chr::day(unsigned(day))}.ok();
}

std::string FromCodePage(const std::string& bytes) {
  if (bytes.empty()) return {};
  std::u16string wide(bytes.size(), u'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), reinterpret_cast<LPWSTR>(wide.data()),
                              int(wide.size()));
  wide.resize(n > 0 ? size_t(n) : 0);
  // The meter writes no NUL (its texts end at one); one written by hand
  // shows as the replacement character, so no output form is cut at it.
  for (char16_t& c : wide)
    if (c == u'\0') c = u'\uFFFD';
  return today::Utf8Text(wide);
}

bool DateTime(const std::string& s, size_t* p, LogRecord* r) {
  int64_t d, mo, y, h, mi;
  if (!Literal(s, p, "#") || !Number(s, p, 2, &d) || !Literal(s, p, ".") || !Number(s, p, 2, &mo) ||
      !Literal(s, p, ".") || !Number(s, p, 4, &y) || !Literal(s, p, " ") || !Number(s, p, 2, &h) ||
      !Literal(s, p, ":") || !Number(s, p, 2, &mi) || !Literal(s, p, "="))
    return false;
  if (!RealDay(y, mo, d) || h > 23 || mi > 59) return false;
  r->day = int(d), r->month = int(mo), r->year = int(y), r->hour = int(h), r->minute = int(mi);
  return true;
}

}  // namespace

bool ParseLogLine(const std::string& line, LogRecord* r) {
  size_t p = 0;
  if (!DateTime(line, &p, r)) return false;
  // The name may hold "[" itself: the figures begin at the last "[in".
  size_t open = line.rfind("[in");
  if (open == std::string::npos || open < p) return false;
  std::string name = line.substr(p, open - p);
  p = open;
  if (!Literal(line, &p, "[in") || !Number(line, &p, 0, &r->inKB) || !Literal(line, &p, " kB;out") ||
      !Number(line, &p, 0, &r->outKB) || !Literal(line, &p, " kB;dur") || !Number(line, &p, 0, &r->seconds) ||
      !Literal(line, &p, " sec.;cost") || !Money(line, &p, &r->cents) ||
      !Literal(line, &p, " "))
    return false;
  if (line.size() < p + 2 || line.compare(line.size() - 2, 2, "]#") != 0) return false;
  std::string currency = line.substr(p, line.size() - 2 - p);
  if (currency.size() > 5) return false;
  r->name = FromCodePage(name);
  r->currency = FromCodePage(currency);
  return true;
}

LogContents ParseLog(const std::string& bytes) {
  LogContents out;
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    std::string line = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty()) {
      LogRecord r;
      if (ParseLogLine(line, &r)) out.records.push_back(std::move(r));
      else ++out.skipped;
    }
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return out;
}

bool ParseDay(const std::string& text, int* day) {
  size_t p = 0;
  int64_t y, m, d;
  if (!Number(text, &p, 4, &y) || !Literal(text, &p, "-") || !Number(text, &p, 2, &m) || !Literal(text, &p, "-") ||
      !Number(text, &p, 2, &d) || p != text.size() || !RealDay(y, m, d))
    return false;
  *day = int(y * 10000 + m * 100 + d);
  return true;
}

}  // namespace cli
