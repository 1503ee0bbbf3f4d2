// Reading exact fields of a text, and the dates of the command line.
#include "host/cli/text_fields.h"

#include <charconv>
#include <chrono>
#include <cstring>

#include "host/cli/log_reader.h"

namespace cli {

// The meter writes 32-bit figures; 13 digits keep any sum of a log's
// records far from overflowing. No sign: the meter's figures are never
// negative, so a "-" is damage.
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

bool RealDay(int64_t year, int64_t month, int64_t day) {
  namespace chr = std::chrono;
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
         chr::year_month_day{chr::year(int(year)), chr::month(unsigned(month)), chr::day(unsigned(day))}.ok();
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
