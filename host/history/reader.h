// Reading the history: rows of one kind of interval between two codes, the
// days with the most traffic, and one interval's figures. It opens the
// database read-only with a busy timeout, so it never blocks the meter.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/history/period.h"

namespace history {

struct Row {
  int64_t period = 0;  // the interval's code (period.h)
  uint64_t inBytes = 0, outBytes = 0;
  int64_t seconds = 0, cents = 0;
};

class Reader {
 public:
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() { Close(); }

  // False with a reason; *missing tells that there is no history yet.
  bool Open(const std::string& path, std::string* error, bool* missing = nullptr);
  void Close();

  // The rows of `g` from `first` to `last` (codes, both included), oldest
  // first; intervals without traffic have no row.
  bool Rows(Granularity g, int64_t first, int64_t last, std::vector<Row>* rows, std::string* error);
  // The `n` days from `first` to `last` with the most traffic (in + out),
  // the most first.
  bool TopDays(int n, int64_t first, int64_t last, std::vector<Row>* rows, std::string* error);
  // One interval's figures (zero when it has no row).
  bool Figures(Granularity g, int64_t period, Row* row, std::string* error);
  // True when no interval holds anything yet (nothing written or imported).
  bool Empty();
  // A named text the writers keep (false when it is not there).
  bool Label(const char* name, std::string* value);
  // A named number the writers keep (false when it is not there).
  bool Meta(const char* name, int64_t* value);

 private:
  bool Query(const char* sql, int kind, int64_t a, int64_t b, std::vector<Row>* rows, std::string* error);
  sqlite3* db_ = nullptr;
  bool schema_ = false;  // the tables are there
};

}  // namespace history
