// The session log read back: records framed by CR LF, in the device's ANSI
// code page, each "#DD.MM.YYYY HH:MM=NAME[inN kB;outN kB;durN sec.;costX.YY CUR]#".
// A record that does not parse (a torn last record, a foreign line, a day
// the calendar lacks, a negative figure) is skipped and counted, never fatal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct LogRecord {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;  // the session's start
  std::string name;      // UTF-8
  int64_t inKB = 0, outKB = 0, seconds = 0, cents = 0;
  std::string currency;  // UTF-8
};

struct LogContents {
  std::vector<LogRecord> records;  // in file order
  int skipped = 0;                 // records that did not parse
};

// Parses the file's bytes.
LogContents ParseLog(const std::string& bytes);
// One record, without its CR LF; false when it is not a log line.
bool ParseLogLine(const std::string& line, LogRecord* record);
// "YYYY-MM-DD", a day of the calendar, into a comparable day number
// (year x 10000 + month x 100 + day); false for anything else.
bool ParseDay(const std::string& text, int* day);
inline int DayNumber(const LogRecord& r) { return r.year * 10000 + r.month * 100 + r.day; }

}  // namespace cli
