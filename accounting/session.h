// Session close and session log: ends the accounting of a session once the
// watched entry is gone, folds it into the periods, appends its record to
// the log file and saves the counters.
#pragma once

#include "ce/types.h"

struct MeterStateRecord;

// Capacity of a formatted log line, terminator included: the name (99
// characters), the currency (5) and the numbers fit with room to spare.
constexpr int kLogLineChars = 256;

// Closes the running session; does nothing when none runs.
void CloseSession(MeterStateRecord& rec);

// The log line of the closed session (without the leading CR LF), from
// SessionStart, SessionName, the rounded counts (their true 64-bit figures
// while tracked, so the kB are right up to 2 TiB), SessionDur, SessionCost
// and currency; `line` holds kLogLineChars characters.
void FormatLogLine(const MeterStateRecord& rec, WCHAR* line);

// Appends CR LF and `line`, converted to the ANSI code page, to the file at
// logpath; writes nothing when the path is empty, cannot be opened or names
// one of the device's own data files. A write that fails leaves the file as
// it was and is reported in a message box.
void AppendLogRecord(const MeterStateRecord& rec, LPCWSTR line);
