// The history's deltas from the meter's figures.
#include "host/history/tracker.h"

namespace history {
namespace {

// The growth from `base` to `now`; a fall starts a new base, adding nothing.
int64_t Growth(int64_t now, int64_t base) { return now >= base ? now - base : 0; }

}  // namespace

void Tracker::Resume(const Marks* marks, bool continuing, uint32_t unitBytes) {
  marks_ = marks ? *marks : Marks{};
  resumed_ = marks != nullptr;
  continuing_ = continuing;
  unit_ = unitBytes ? unitBytes : 1;
  first_ = true;
  haveLatest_ = false;
}

void Tracker::Observe(const Observation& o) {
  if (!o.connected) return;
  latest_ = o;
  haveLatest_ = true;
}

Delta Tracker::Take(const Observation& o, std::time_t now) {
  Observe(o);
  Delta d;
  d.time = now;
  const int64_t seconds = o.closedSeconds + (o.connected ? o.sessionSeconds : 0);
  const int64_t cents = o.closedCents + (o.connected ? o.sessionCents : 0);
  if (first_) {
    first_ = false;
    // Without marks, or when the running session counts afresh, it counts
    // in full from its start: the base is the closed totals alone.
    bool goesOn = resumed_ && continuing_ && marks_[kActive];
    if (!resumed_ || !goesOn) {
      marks_[kSeconds] = o.closedSeconds, marks_[kCents] = o.closedCents;
      marks_[kIn] = marks_[kOut] = 0;
      marks_[kActive] = 0;
    }
    if (goesOn && haveLatest_) {
      // The same link under a new session: it counts on from the save, with
      // the part of a unit the save did not hold, which the history has.
      marks_[kKey] = latest_.sessionKey;
      marks_[kIn] %= unit_, marks_[kOut] %= unit_;
    }
  }
  if (haveLatest_) {
    if (latest_.sessionKey != marks_[kKey] || !marks_[kActive]) {
      marks_[kKey] = latest_.sessionKey;
      marks_[kIn] = marks_[kOut] = 0;
    }
    const int64_t in = int64_t(latest_.sessionIn), out = int64_t(latest_.sessionOut);
    // Counts below the base: the session counts afresh, all of it is new.
    d.inBytes = uint64_t(in >= marks_[kIn] ? in - marks_[kIn] : in);
    d.outBytes = uint64_t(out >= marks_[kOut] ? out - marks_[kOut] : out);
    marks_[kIn] = in, marks_[kOut] = out;
    marks_[kActive] = 1;
  }
  if (!o.connected) {  // closed (or never open): the next session counts from nothing
    haveLatest_ = false;
    marks_[kActive] = 0;
    marks_[kIn] = marks_[kOut] = 0;
  }
  d.seconds = Growth(seconds, marks_[kSeconds]);
  d.cents = Growth(cents, marks_[kCents]);
  marks_[kSeconds] = seconds, marks_[kCents] = cents;
  return d;
}

}  // namespace history
