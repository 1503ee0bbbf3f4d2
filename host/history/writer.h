// The history's writer: the metering host adds each counter save's figures
// to the five intervals that hold its moment, in one transaction, through
// statements prepared once. A write that fails (a full disk, a busy
// database) is told once and its figures are kept and written with the
// next one that succeeds; rows past their retention go once a day.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

#include "host/history/database.h"
#include "host/history/delta.h"
#include "host/history/pending_file.h"
#include "host/history/period.h"

namespace history {

// How long rows are kept, counted back from the day of the pass; 0 keeps
// them for ever. The defaults: 5-minute rows a week, hours 90 days, days ten
// years, months and years for ever.
struct Retention {
  int fiveMinuteDays = 7;
  int hourDays = 90;
  int dayDays = 3653;
  int monthMonths = 0;
  int yearYears = 0;
};

class Writer {
 public:
  Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { Close(); }

  // Opens (or makes) the history at `path` (see OpenForWriting) and the
  // file of saves that failed writes kept (PATH-pending), taking those up
  // when the history does not hold them yet; `report` hears the setting
  // aside of a damaged file, the first failed write and the recovery. False
  // with a reason.
  bool Open(const std::string& path, const Retention& retention, const Report& report, std::string* error,
            int busyMs = 20);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  // Adds `d` (and whatever earlier failed writes kept) to its five
  // intervals and keeps `marks`, all in one transaction; once per day of
  // the deltas' moments it also removes what retention lets go. A save
  // that would change nothing (no figures, nothing kept, the marks already
  // written, no pass due) writes nothing, so an idle meter's saves cost no
  // transaction. True when written (or nothing was to write); false when
  // kept for the next write.
  bool Add(const Delta& d, const Marks& marks);
  // Keeps a named text (the currency label) in a transaction of its own;
  // not for every save. False when it cannot be written.
  bool SetLabel(const char* name, const std::string& value);
  // The marks of the last write (false: none written yet), as read at
  // the open and kept since: the kept saves' when the history does not
  // hold them yet (they are written with the next write).
  bool ReadMarks(Marks* marks) const;
  // Saves kept by failed writes, waiting for the next one.
  size_t Pending() const { return kept_.count; }
  sqlite3* Handle() const { return db_; }

 private:
  enum Statement { kBegin, kCommit, kRollback, kAddToAll, kSetMeta, kPrune, kReadMeta, kStatements };
  bool Prepare(std::string* error);
  void ReadAllMeta();
  void Keep(const Delta& d, const Marks& marks);
  bool WriteAll(const Delta& d, int64_t day, const Marks& marks, bool* live);
  bool Step(Statement s);
  bool AddRows(const Delta& d);
  bool SetMeta(const char* name, int64_t value);
  bool PruneIfDue(std::time_t t, int64_t day);

  sqlite3* db_ = nullptr;
  std::array<sqlite3_stmt*, kStatements> st_{};
  Retention retention_;
  Report report_;
  int64_t prunedDay_ = 0;        // day code of the last retention pass
  bool liveSinceKnown_ = false;  // the first live write's interval is stored
  bool failing_ = false;         // the last write failed (told once)
  // The marks as the history holds them, when marksWritten_: a write
  // changes only the ones that moved.
  Marks written_{};
  bool marksWritten_ = false;
  std::string error_;            // SQLite's word on the last failed write
  // Failed saves, merged per 5-minute interval; past the room, into the
  // last. Kept in the file beside the history too, with the marks they
  // reach; the history's "pending_written" names the last generation of the
  // file its writes hold.
  PendingSaves kept_;
  PendingFile keptFile_;
  uint64_t keptWritten_ = 0;
  bool resumeFromKept_ = false;  // the file's saves came after the history's marks
};

}  // namespace history
