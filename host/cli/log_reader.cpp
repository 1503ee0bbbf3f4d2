// Parsing the session log.
#include "host/cli/log_reader.h"


#include "ce/codepage.h"
#include "host/cli/text_fields.h"
#include "host/common/text_line.h"

namespace cli {
namespace {

// "X.YY" as cents.
bool Money(const std::string& s, size_t* p, int64_t* cents) {
  int64_t units = 0, hundredths = 0;
  if (!Number(s, p, 0, &units) || !Literal(s, p, ".") || !Number(s, p, 2, &hundredths)) return false;
  *cents = units * 100 + hundredths;
  return true;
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

}  // namespace cli
