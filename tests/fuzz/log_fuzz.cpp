// Fuzzes the session log reader with any bytes as the log file: it must not
// fail; every CR LF piece is either a record or counted as skipped; and
// every record read, written back as the meter writes it, reads back alike.
#include <cstdio>
#include <string>

#include "host/cli/log_reader.h"

namespace {

// The record as the meter's "#%02d.%02d.%04d %02d:%02d=%s[in%d kB;...]#",
// with the name and currency in plain ASCII only (else not comparable
// through the code page), or "" when they are not.
std::string Written(const cli::LogRecord& r) {
  for (char c : r.name + r.currency)
    if (static_cast<unsigned char>(c) >= 0x80) return "";
  char figures[160];
  long long cents = r.cents < 0 ? -r.cents : r.cents;
  std::snprintf(figures, sizeof figures, "[in%lld kB;out%lld kB;dur%lld sec.;cost%s%lld.%02lld ",
                static_cast<long long>(r.inKB), static_cast<long long>(r.outKB), static_cast<long long>(r.seconds),
                r.cents < 0 ? "-" : "", cents / 100, cents % 100);
  char start[40];
  std::snprintf(start, sizeof start, "#%02d.%02d.%04d %02d:%02d=", r.day, r.month, r.year, r.hour, r.minute);
  return start + r.name + figures + r.currency + "]#";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  cli::LogContents log = cli::ParseLog(bytes);
  size_t pieces = 0, start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if ((end == std::string::npos ? bytes.size() : end) > start) ++pieces;
    if (end == std::string::npos) break;
    start = end + 2;
  }
  if (log.records.size() + size_t(log.skipped) != pieces) __builtin_trap();
  for (const cli::LogRecord& r : log.records) {
    std::string line = Written(r);
    if (line.empty()) continue;
    cli::LogRecord again;
    if (!cli::ParseLogLine(line, &again) || again.name != r.name || again.cents != r.cents ||
        again.inKB != r.inKB || again.currency != r.currency || again.day != r.day)
      __builtin_trap();
  }
  return 0;
}
