// From what the meter's record shows to what a save adds to the history.
// Traffic comes from the running session's raw counts (the service's, on
// the real device the kernel's bytes), kept from the latest look while
// connected, so the last poll's bytes still count after the close; time
// and cost come from the closed totals plus the running session. A figure
// that falls ("Clear stat.", a restart that counts afresh) starts a new
// base and never takes anything back.
#pragma once

#include <cstdint>
#include <ctime>

#include "host/history/writer.h"

namespace history {

// The meter at one moment.
struct Observation {
  bool connected = false;
  int64_t sessionKey = 0;                       // names the running session (its start and connection)
  uint64_t sessionIn = 0, sessionOut = 0;       // raw byte counts of the running session
  int64_t sessionSeconds = 0, sessionCents = 0; // the running session's time and cost so far
  int64_t closedSeconds = 0, closedCents = 0;   // the closed sessions' totals (TotalDur, TotalCost)
};

class Tracker {
 public:
  // Takes up where the last write left off (`marks`, from the history;
  // null: nothing written yet). `continuing`: the network's counting
  // baseline of that write was restored, so a session running at the first
  // look counts only what came after it, plus the part of a `unitBytes`
  // unit that the save did not hold (counted already); otherwise it counts
  // in full from its start.
  void Resume(const Marks* marks, bool continuing, uint32_t unitBytes = 1);
  // After each poll: keeps the latest counts of a connected session.
  void Observe(const Observation& o);
  // At a counter save: what it adds since the last one, at `now`; the
  // marks to keep with it (Marks()) move on. No heap is used.
  Delta Take(const Observation& atSave, std::time_t now);
  const Marks& MarksToKeep() const { return marks_; }

 private:
  enum Mark { kKey, kIn, kOut, kSeconds, kCents, kActive };
  Marks marks_{};
  Observation latest_{};      // the latest connected look
  bool haveLatest_ = false;
  bool first_ = true;         // the first save since Resume
  bool continuing_ = false;
  uint32_t unit_ = 1;         // the unit a continuing count carries the part of
  bool resumed_ = false;      // marks were found
};

}  // namespace history
