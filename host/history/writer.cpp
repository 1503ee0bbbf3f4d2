// Writing the history: one transaction a save, statements prepared once.
#include "host/history/writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace history {
namespace {

// The five intervals of one delta in one statement: ?1..?5 the codes of
// five minutes to year, ?6 bytes in, ?7 bytes out, ?8 seconds, ?9 cents.
constexpr const char* kAddToAllSql =
    "INSERT INTO traffic(kind, period, in_bytes, out_bytes, seconds, cents) VALUES"
    "(0, ?1, ?6, ?7, ?8, ?9), (1, ?2, ?6, ?7, ?8, ?9), (2, ?3, ?6, ?7, ?8, ?9),"
    " (3, ?4, ?6, ?7, ?8, ?9), (4, ?5, ?6, ?7, ?8, ?9)"
    " ON CONFLICT(kind, period) DO UPDATE SET in_bytes = in_bytes + excluded.in_bytes,"
    " out_bytes = out_bytes + excluded.out_bytes, seconds = seconds + excluded.seconds,"
    " cents = cents + excluded.cents";

constexpr const char* kSql[] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    kAddToAllSql,
    "INSERT INTO meta(name, value) VALUES(?1, ?2) ON CONFLICT(name) DO UPDATE SET value = excluded.value",
    "DELETE FROM traffic WHERE kind = ?1 AND period < ?2",
    "SELECT name, value FROM meta",
};
constexpr const char* kMarkNames[kMarks] = {"mark0", "mark1", "mark2", "mark3",
                                            "mark4", "mark5", "mark6", "mark7"};

// The first interval retention keeps of `g`, or 0 to keep all.
int64_t Cutoff(Granularity g, const Retention& r, std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  const int64_t year = local.tm_year + 1900, month = local.tm_mon;  // month 0..11
  switch (g) {
    case Granularity::FiveMinutes:
      return r.fiveMinuteDays ? PeriodOfDay(g, DayCodeDaysBefore(t, r.fiveMinuteDays), false) : 0;
    case Granularity::Hour: return r.hourDays ? PeriodOfDay(g, DayCodeDaysBefore(t, r.hourDays), false) : 0;
    case Granularity::Day: return r.dayDays ? DayCodeDaysBefore(t, r.dayDays) : 0;
    case Granularity::Month: {
      if (!r.monthMonths) return 0;
      int64_t m = year * 12 + month - r.monthMonths;
      return m / 12 * 100 + m % 12 + 1;
    }
    case Granularity::Year: return r.yearYears ? year - r.yearYears : 0;
  }
  return 0;
}

}  // namespace

bool Writer::Open(const std::string& path, const Retention& retention, const Report& report, std::string* error,
                  int busyMs) {
  Close();
  retention_ = retention;
  report_ = report;
  db_ = OpenForWriting(path, busyMs, report, error);
  if (!db_) return false;
  if (!Prepare(error)) {
    *error = path + ": " + *error;
    Close();
    return false;
  }
  ReadAllMeta();
  // Saves kept by failed writes before a restart, unless written since.
  kept_ = PendingSaves{};
  resumeFromKept_ = false;
  if (keptFile_.Open(path + kPendingSuffix)) {
    PendingSaves saves;
    if (keptFile_.Read(&saves) && saves.generation > keptWritten_) kept_ = saves, resumeFromKept_ = true;
  }
  kept_.generation = std::max(kept_.generation, keptWritten_);
  return true;
}

bool Writer::Prepare(std::string* error) {
  for (int i = 0; i < kStatements; ++i) {
    if (sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &st_[i], nullptr) != SQLITE_OK) {
      *error = sqlite3_errmsg(db_);
      return false;
    }
  }
  return true;
}

// What the writer remembers, from the one table it keeps it in.
void Writer::ReadAllMeta() {
  prunedDay_ = 0;
  keptWritten_ = 0;
  liveSinceKnown_ = marksWritten_ = false;
  written_ = Marks{};
  sqlite3_stmt* s = st_[kReadMeta];
  while (sqlite3_step(s) == SQLITE_ROW) {
    const char* name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    const int64_t value = sqlite3_column_int64(s, 1);
    if (!name) continue;
    if (std::strcmp(name, "pruned_day") == 0) prunedDay_ = value;
    if (std::strcmp(name, "live_since") == 0) liveSinceKnown_ = true;
    if (std::strcmp(name, "marked") == 0) marksWritten_ = true;
    if (std::strcmp(name, "pending_written") == 0) keptWritten_ = uint64_t(value);
    for (int i = 0; i < kMarks; ++i)
      if (std::strcmp(name, kMarkNames[i]) == 0) written_[i] = value;
  }
  sqlite3_reset(s);
}

void Writer::Close() {
  keptFile_.Close();
  for (sqlite3_stmt*& s : st_) sqlite3_finalize(s), s = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool Writer::Step(Statement s) {
  int rc = sqlite3_step(st_[s]);
  sqlite3_reset(st_[s]);
  return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

bool Writer::AddRows(const Delta& d) {
  sqlite3_stmt* s = st_[kAddToAll];
  const Periods codes = PeriodsOf(d.time);
  for (int g = 0; g < kGranularities; ++g) sqlite3_bind_int64(s, g + 1, codes[g]);
  sqlite3_bind_int64(s, 6, int64_t(d.inBytes));
  sqlite3_bind_int64(s, 7, int64_t(d.outBytes));
  sqlite3_bind_int64(s, 8, d.seconds);
  sqlite3_bind_int64(s, 9, d.cents);
  return Step(kAddToAll);
}

bool Writer::SetMeta(const char* name, int64_t value) {
  sqlite3_bind_text(st_[kSetMeta], 1, name, -1, SQLITE_STATIC);
  sqlite3_bind_int64(st_[kSetMeta], 2, value);
  return Step(kSetMeta);
}

bool Writer::PruneIfDue(std::time_t t, int64_t day) {
  if (day == prunedDay_) return true;
  for (int g = 0; g < kGranularities; ++g) {
    int64_t cutoff = Cutoff(Granularity(g), retention_, t);
    if (!cutoff) continue;
    sqlite3_bind_int(st_[kPrune], 1, g);
    sqlite3_bind_int64(st_[kPrune], 2, cutoff);
    if (!Step(kPrune)) return false;
  }
  return SetMeta("pruned_day", day);
}

void Writer::Keep(const Delta& d, const Marks& marks) {
  kept_.marks = marks;
  if (d.inBytes || d.outBytes || d.seconds || d.cents) {
    Delta* into = nullptr;
    if (kept_.count > 0) {
      Delta& last = kept_.deltas[kept_.count - 1];
      bool sameInterval =
          PeriodOf(Granularity::FiveMinutes, last.time) == PeriodOf(Granularity::FiveMinutes, d.time);
      if (sameInterval || kept_.count == PendingSaves::kRoom) into = &last;
    }
    if (!into) {
      kept_.deltas[kept_.count++] = d;
    } else {
      // Merged into the newest: the totals stay whole, the moment is the latest.
      into->time = d.time;
      into->inBytes += d.inBytes, into->outBytes += d.outBytes;
      into->seconds += d.seconds, into->cents += d.cents;
    }
  }
  ++kept_.generation;
  keptFile_.Write(kept_);
}

bool Writer::WriteAll(const Delta& d, int64_t day, const Marks& marks, bool* live) {
  *live = liveSinceKnown_;
  if (!Step(kBegin)) {
    error_ = sqlite3_errmsg(db_);
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < kept_.count + 1 && ok; ++i) {
    const Delta& one = i < kept_.count ? kept_.deltas[i] : d;
    bool empty = !one.inBytes && !one.outBytes && !one.seconds && !one.cents;
    if (empty) continue;  // an idle save adds no rows
    ok = AddRows(one);
    if (ok && !*live) ok = SetMeta("live_since", PeriodOf(Granularity::FiveMinutes, one.time)), *live = true;
  }
  // Only the marks that moved: the others are in the history already.
  for (int i = 0; i < kMarks && ok; ++i)
    if (!marksWritten_ || marks[i] != written_[i]) ok = SetMeta(kMarkNames[i], marks[i]);
  if (ok && !marksWritten_) ok = SetMeta("marked", 1);
  // The kept file's saves are in this write: a restart must not take them up.
  if (ok && kept_.generation > keptWritten_) ok = SetMeta("pending_written", int64_t(kept_.generation));
  if (ok) ok = PruneIfDue(d.time, day);
  if (ok) ok = Step(kCommit);
  if (!ok) {
    error_ = sqlite3_errmsg(db_);  // before the rollback answers for itself
    Step(kRollback);
  }
  return ok;
}

bool Writer::Add(const Delta& d, const Marks& marks) {
  assert(db_);
  const size_t kept = kept_.count;
  const bool idle = !d.inBytes && !d.outBytes && !d.seconds && !d.cents;
  const int64_t day = PeriodOf(Granularity::Day, d.time);
  if (idle && kept == 0 && marksWritten_ && marks == written_ && day == prunedDay_) return true;
  bool live = false;
  if (WriteAll(d, day, marks, &live)) {
    written_ = marks;
    marksWritten_ = true;
    prunedDay_ = day;
    liveSinceKnown_ = live;
    keptWritten_ = kept_.generation;
    kept_.count = 0;
    resumeFromKept_ = false;
    if (failing_ && report_)
      report_("the history is written again (" + std::to_string(kept) + " kept save" + (kept == 1 ? "" : "s") +
              " written)");
    failing_ = false;
    return true;
  }
  if (!failing_ && report_)
    report_("cannot write the history (" + error_ +
            "): its figures are kept and written when it can be");
  failing_ = true;
  Keep(d, marks);
  return false;
}

bool Writer::SetLabel(const char* name, const std::string& value) {
  sqlite3_stmt* st = nullptr;
  bool ok = sqlite3_prepare_v2(db_, "INSERT INTO label(name, value) VALUES(?1, ?2)"
                                    " ON CONFLICT(name) DO UPDATE SET value = excluded.value",
                               -1, &st, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(st) == SQLITE_DONE;
  }
  sqlite3_finalize(st);
  return ok;
}

bool Writer::ReadMarks(Marks* marks) const {
  if (resumeFromKept_) return *marks = kept_.marks, true;
  if (!marksWritten_) return false;
  *marks = written_;
  return true;
}

}  // namespace history
