// The one-time import into the history.
#include "host/history/import.h"

#include "host/history/database.h"
#include "host/history/period.h"

namespace history {
namespace {

bool AddSessions(sqlite3* db, const std::vector<ImportedSession>& sessions, ImportResult* r, std::string* error) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, kAddToRowSql, -1, &st, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(db);
    return false;
  }
  bool ok = true;
  const Granularity kinds[] = {Granularity::Day, Granularity::Month, Granularity::Year};
  for (const ImportedSession& s : sessions) {
    if (r->liveSince && s.day >= r->liveSince) {
      ++r->known;
      continue;
    }
    for (Granularity g : kinds) {
      sqlite3_bind_int(st, 1, int(g));
      sqlite3_bind_int64(st, 2, PeriodOfDay(g, s.day, false));
      sqlite3_bind_int64(st, 3, int64_t(s.inBytes));
      sqlite3_bind_int64(st, 4, int64_t(s.outBytes));
      sqlite3_bind_int64(st, 5, s.seconds);
      sqlite3_bind_int64(st, 6, s.cents);
      ok = sqlite3_step(st) == SQLITE_DONE;
      sqlite3_reset(st);
      if (!ok) break;
    }
    if (!ok) break;
    ++r->added;
  }
  if (!ok) *error = sqlite3_errmsg(db);
  sqlite3_finalize(st);
  return ok;
}

}  // namespace

bool ImportSessions(sqlite3* db, const std::vector<ImportedSession>& sessions, ImportResult* result,
                    std::string* error, bool* already) {
  *already = false;
  *result = ImportResult{};
  if (!Exec(db, "BEGIN IMMEDIATE", error)) return false;
  int64_t value = 0;
  if (ReadMeta(db, "imported", &value)) {
    Exec(db, "ROLLBACK", nullptr);
    *already = true;
    *error = "the session log was imported already (" + std::to_string(value) + " sessions)";
    return false;
  }
  if (ReadMeta(db, "live_since", &value)) result->liveSince = value / 10000;  // its day
  bool ok = AddSessions(db, sessions, result, error);
  if (ok) {
    std::string mark = "INSERT INTO meta(name, value) VALUES('imported', " + std::to_string(result->added) + ")";
    ok = Exec(db, mark.c_str(), error) && Exec(db, "COMMIT", error);
  }
  if (!ok) Exec(db, "ROLLBACK", nullptr);
  return ok;
}

}  // namespace history
