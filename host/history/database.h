// The history database of a device folder (<root>/history.sqlite): its
// schema, and the open with the check that sets a damaged file aside.
// One table of rows (interval kind, interval code, bytes in and out,
// connected seconds, cents), one of named numbers (what the writers
// remember: the last retention pass, the first live write, an import, the
// meter's marks) and one of named texts (the currency label the cents were
// counted in, so a reader needs no settings).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>

namespace history {

inline constexpr const char* kHistoryFileName = "history.sqlite";
inline constexpr const char* kDamagedSuffix = ".damaged";

using Report = std::function<void(const std::string&)>;

// Adds figures to an interval's row (made when missing): ?1 kind, ?2 code,
// ?3 bytes in, ?4 bytes out, ?5 seconds, ?6 cents.
inline constexpr const char* kAddToRowSql =
    "INSERT INTO traffic(kind, period, in_bytes, out_bytes, seconds, cents) VALUES(?1, ?2, ?3, ?4, ?5, ?6)"
    " ON CONFLICT(kind, period) DO UPDATE SET in_bytes = in_bytes + excluded.in_bytes,"
    " out_bytes = out_bytes + excluded.out_bytes, seconds = seconds + excluded.seconds,"
    " cents = cents + excluded.cents";

// The path of the history of the device folder `root`.
std::string HistoryPath(const std::string& root);

// Opens (making it when missing) the history at `path` for writing: a file
// that fails `PRAGMA quick_check` (or is no database at all) is renamed to
// PATH.damaged (its write-ahead log beside it as PATH.damaged-wal), told
// through `report`, and a new one is made. WAL journal, synchronous NORMAL
// (a killed process loses no committed write), `busyMs` of busy timeout.
// Null with a reason when it cannot be opened or made. The connection is
// for one thread at a time.
sqlite3* OpenForWriting(const std::string& path, int busyMs, const Report& report, std::string* error);
// Opens the history read-only with a busy timeout; it never blocks a
// writer. Null with a reason; *missing tells that there is no history yet.
sqlite3* OpenForReading(const std::string& path, std::string* error, bool* missing);

// Runs SQL text without results; false with SQLite's message in *error.
bool Exec(sqlite3* db, const char* sql, std::string* error);
// A named number of the meta table; false when it is not there.
bool ReadMeta(sqlite3* db, const char* name, int64_t* value);

}  // namespace history
