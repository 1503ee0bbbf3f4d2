// Opening the history: the schema, the check at open, WAL mode.
#include "host/history/database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace history {
namespace {

constexpr int kSchemaVersion = 1;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS traffic("
    " kind INTEGER NOT NULL, period INTEGER NOT NULL,"
    " in_bytes INTEGER NOT NULL, out_bytes INTEGER NOT NULL,"
    " seconds INTEGER NOT NULL, cents INTEGER NOT NULL,"
    " PRIMARY KEY(kind, period)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS label(name TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;";

bool Exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

std::string Message(sqlite3* db, int rc) { return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

// "ok" or the first problem quick_check names (or the error that kept it
// from running, as a file that is no database gives).
std::string QuickCheck(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
  std::string answer;
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(st, 0);
    answer = text ? reinterpret_cast<const char*>(text) : "";
  } else {
    answer = sqlite3_errmsg(db);
  }
  sqlite3_finalize(st);
  return answer;
}

// Moves a damaged file and its log aside; the old shared-memory index goes.
bool SetAside(const std::string& path, std::string* error) {
  std::string damaged = path + kDamagedSuffix;
  if (::rename(path.c_str(), damaged.c_str()) != 0) {
    *error = "cannot set the damaged history aside as " + damaged;
    return false;
  }
  if (Exists(path + "-wal")) ::rename((path + "-wal").c_str(), (damaged + "-wal").c_str());
  ::unlink((path + "-shm").c_str());
  return true;
}

bool Configure(sqlite3* db, int busyMs, std::string* error) {
  sqlite3_busy_timeout(db, busyMs);
  sqlite3_stmt* st = nullptr;
  // journal_mode answers the mode it is in: anything but wal is a failure.
  bool wal = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr) == SQLITE_OK &&
             sqlite3_step(st) == SQLITE_ROW &&
             std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "wal";
  sqlite3_finalize(st);
  if (!wal) {
    *error = std::string("cannot use a write-ahead log: ") + sqlite3_errmsg(db);
    return false;
  }
  if (!Exec(db, "PRAGMA synchronous=NORMAL", error)) return false;
  int64_t version = 0;
  {
    sqlite3_stmt* v = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &v, nullptr) == SQLITE_OK && sqlite3_step(v) == SQLITE_ROW)
      version = sqlite3_column_int64(v, 0);
    sqlite3_finalize(v);
  }
  if (version > kSchemaVersion) {
    *error = "the history was made by a newer Norvane (schema " + std::to_string(version) + ")";
    return false;
  }
  std::string schema = std::string("BEGIN IMMEDIATE;") + kSchema + "PRAGMA user_version=" +
                       std::to_string(kSchemaVersion) + ";COMMIT;";
  // The tables are made when missing (idempotent), so a file of this
  // version always has all of them.
  if (version == kSchemaVersion) schema = kSchema;
  if (Exec(db, schema.c_str(), error)) return true;
  Exec(db, "ROLLBACK", nullptr);
  return false;
}

}  // namespace

std::string HistoryPath(const std::string& root) { return root + "/" + kHistoryFileName; }

bool Exec(sqlite3* db, const char* sql, std::string* error) {
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK && error) *error = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

bool ReadMeta(sqlite3* db, const char* name, int64_t* value) {
  sqlite3_stmt* st = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name=?", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) *value = sqlite3_column_int64(st, 0), found = true;
  }
  sqlite3_finalize(st);
  return found;
}

sqlite3* OpenForWriting(const std::string& path, int busyMs, const Report& report, std::string* error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool existed = Exists(path);
    sqlite3* db = nullptr;
    // Never through a symlink at the database's name (one planted in the
    // device folder would lead the writes anywhere). A writer's connection
    // is used by one thread at a time: no lock of its own.
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
      *error = path + ": " + Message(db, rc);
      sqlite3_close(db);
      return nullptr;
    }
    sqlite3_busy_timeout(db, busyMs);
    // A new file gets small pages: a save rewrites few rows on a few
    // pages, and each page it changes goes whole to the log.
    if (!existed) Exec(db, "PRAGMA page_size=1024", nullptr);
    std::string check = existed ? QuickCheck(db) : "ok";
    if (check == "ok" && Configure(db, busyMs, error)) return db;
    sqlite3_close(db);
    if (check == "ok") {
      *error = path + ": " + *error;
      return nullptr;
    }
    if (!SetAside(path, error)) return nullptr;
    if (report) report(path + " failed its check (" + check + "): set aside as " + path + kDamagedSuffix +
                       "; a new history starts");
  }
  *error = path + ": cannot make a new history";
  return nullptr;
}

namespace {

// Opens `path` with `flags` and reads its schema once (which is where a
// read-only connection finds out whether it can read at all).
int OpenAndProbe(const std::string& path, int flags, sqlite3** db) {
  int rc = sqlite3_open_v2(path.c_str(), db, flags, nullptr);
  if (rc != SQLITE_OK) return rc;
  sqlite3_busy_timeout(*db, 2000);
  return sqlite3_exec(*db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

}  // namespace

sqlite3* OpenForReading(const std::string& path, std::string* error, bool* missing) {
  if (missing) *missing = !Exists(path);
  if (!Exists(path)) {
    *error = "no history yet: " + path + " (norvane-today writes it while it meters)";
    return nullptr;
  }
  sqlite3* db = nullptr;
  int rc = OpenAndProbe(path, SQLITE_OPEN_READONLY, &db);
  if ((rc & 0xff) == SQLITE_READONLY) {
    // A writer that died left a log whose index must be rebuilt first, which
    // a read-only connection may not do: one read-write look rebuilds it
    // (the database's contents are not touched), then read-only again.
    sqlite3_close(db);
    db = nullptr;
    OpenAndProbe(path, SQLITE_OPEN_READWRITE, &db);
    sqlite3_close(db);
    db = nullptr;
    rc = OpenAndProbe(path, SQLITE_OPEN_READONLY, &db);
  }
  if (rc != SQLITE_OK) {
    *error = path + ": " + Message(db, rc);
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

}  // namespace history
