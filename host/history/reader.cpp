// Queries over the history, read-only.
#include "host/history/reader.h"

#include "host/history/database.h"

namespace history {

bool Reader::Open(const std::string& path, std::string* error, bool* missing) {
  Close();
  db_ = OpenForReading(path, error, missing);
  if (!db_) return false;
  // A history whose maker stopped before its tables were made reads empty.
  sqlite3_stmt* st = nullptr;
  schema_ = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) > 0;
  sqlite3_finalize(st);
  return true;
}

void Reader::Close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool Reader::Query(const char* sql, int kind, int64_t a, int64_t b, std::vector<Row>* rows, std::string* error) {
  rows->clear();
  if (!schema_) return true;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_int(st, 1, kind);
    sqlite3_bind_int64(st, 2, a);
    sqlite3_bind_int64(st, 3, b);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      Row r;
      r.period = sqlite3_column_int64(st, 0);
      r.inBytes = uint64_t(sqlite3_column_int64(st, 1));
      r.outBytes = uint64_t(sqlite3_column_int64(st, 2));
      r.seconds = sqlite3_column_int64(st, 3);
      r.cents = sqlite3_column_int64(st, 4);
      rows->push_back(r);
    }
  }
  if (rc != SQLITE_DONE) *error = std::string("cannot read the history: ") + sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

bool Reader::Rows(Granularity g, int64_t first, int64_t last, std::vector<Row>* rows, std::string* error) {
  return Query("SELECT period, in_bytes, out_bytes, seconds, cents FROM traffic"
               " WHERE kind = ?1 AND period BETWEEN ?2 AND ?3 ORDER BY period",
               int(g), first, last, rows, error);
}

bool Reader::TopDays(int n, int64_t first, int64_t last, std::vector<Row>* rows, std::string* error) {
  std::string sql =
      "SELECT period, in_bytes, out_bytes, seconds, cents FROM traffic WHERE kind = ?1 AND period BETWEEN ?2 AND ?3"
      " ORDER BY in_bytes + out_bytes DESC, period DESC LIMIT " + std::to_string(n < 0 ? 0 : n);
  return Query(sql.c_str(), int(Granularity::Day), first, last, rows, error);
}

bool Reader::Figures(Granularity g, int64_t period, Row* row, std::string* error) {
  std::vector<Row> rows;
  if (!Rows(g, period, period, &rows, error)) return false;
  *row = rows.empty() ? Row{period} : rows.front();
  return true;
}

bool Reader::Empty() {
  if (!schema_) return true;
  sqlite3_stmt* st = nullptr;
  bool empty = sqlite3_prepare_v2(db_, "SELECT 1 FROM traffic LIMIT 1", -1, &st, nullptr) == SQLITE_OK &&
               sqlite3_step(st) != SQLITE_ROW;
  sqlite3_finalize(st);
  return empty;
}

bool Reader::Label(const char* name, std::string* value) {
  if (!schema_) return false;
  sqlite3_stmt* st = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db_, "SELECT value FROM label WHERE name = ?1", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(st, 0);
      value->assign(text ? reinterpret_cast<const char*>(text) : "");
      found = true;
    }
  }
  sqlite3_finalize(st);
  return found;
}

bool Reader::Meta(const char* name, int64_t* value) { return schema_ && ReadMeta(db_, name, value); }

}  // namespace history
