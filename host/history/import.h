// Filling the history's day, month and year rows from sessions recorded
// elsewhere (the session log), once: the history remembers the import and
// refuses a second, and a session of a day the meter has already written
// live is left out, so nothing is counted twice.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace history {

struct ImportedSession {
  int64_t day = 0;  // the start day's code (YYYYMMDD); the session counts there
  uint64_t inBytes = 0, outBytes = 0;
  int64_t seconds = 0, cents = 0;
};

struct ImportResult {
  int added = 0;    // sessions added to the rows
  int known = 0;    // sessions left out: their day is in the live history
  int64_t liveSince = 0;  // the first day written live (0: none yet)
};

// In one transaction on a history opened for writing. False with a reason
// (already imported: *already is set; a failed write changes nothing).
bool ImportSessions(sqlite3* db, const std::vector<ImportedSession>& sessions, ImportResult* result,
                    std::string* error, bool* already);

}  // namespace history
