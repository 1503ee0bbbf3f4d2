// The counter backup file: the day, month and total counters and PeriodDate
// as sixteen decimal numbers in "\windows\nv.need", rewritten whole by
// SaveCounters and read back by ReadCounters at every settings load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ce/types.h"

struct MeterStateRecord;

inline constexpr const WCHAR* kCounterFile = u"\\windows\\nv.need";
// Written first and traded with kCounterFile (it then keeps the version
// before, the spare the next save writes over), so that a failed save
// leaves the previous file as it was.
inline constexpr const WCHAR* kCounterTempFile = u"\\windows\\nv.need.tmp";
inline constexpr int kCounterFileValues = 16;

// Writes the counters, plus the running session's share while `Connected` is
// 1, as "%d" numbers separated by single spaces. The file is replaced only
// once the new text is durably written; on any failure the previous file
// stays and nothing is shown (the next save tries again). While the file is
// held (it could not be read) nothing is written.
void SaveCounters(const MeterStateRecord& rec);

// Reads the sixteen numbers into the counters, in order; the three high
// words are read and discarded. At the end of a short file (fewer than
// sixteen numbers, or none) the later fields keep their values, silently.
// At the first value that is not a "%d" number (a word, "0x800", a lone
// "-") that field and all later ones keep their values, and the damaged
// file is set aside as kCounterDamagedFile before a save can replace it;
// anything after the sixteenth is ignored. No file: nothing changes. A file
// that exists but cannot be read is held: nothing changes and no save
// replaces it until a later read succeeds or the statistics are cleared. A
// temporary left by a save that died before its rename is removed first.
void ReadCounters(MeterStateRecord& rec);

// The same rules on the counter file's bytes as a reader of the folder has
// them, with no effect beyond the record: nothing is set aside, held or
// removed. False when a value is no number (the fields before it are taken).
bool ReadCountersFrom(MeterStateRecord& rec, const char* bytes, size_t size);

/* The running session's byte figures, shared by the rounding, the close,
   the counter file, the views, the templates and the limits */

// The terms of a sum of session figures: the counts (raw while the session
// runs, rounded after the close), the incoming surplus, and the rounding
// surplus either whole or halved (truncated toward zero).
enum SessionTerm : unsigned {
  kTermIn = 1u,
  kTermOut = 2u,
  kTermInSurplus = 4u,
  kTermRoundSurplus = 8u,
  kTermHalfRoundSurplus = 16u,
};

// True while the four 64-bit byte figures (SessionIn64, ...) agree with
// their 32-bit fields modulo 2^32, so they are the session's true figures.
bool IsSessionTracked(const MeterStateRecord& rec);

// The exact sum of the chosen terms in 64 bits: from the 64-bit figures
// while the session is tracked, else from the 32-bit fields.
int64_t SessionSum64(const MeterStateRecord& rec, unsigned terms);

// The sum as the figures are shown and stored: while tracked the exact sum
// (equal to the phone's wherever that does not wrap); otherwise the phone's
// own 32-bit sum of the fields, wrapped.
int64_t SessionSum(const MeterStateRecord& rec, unsigned terms);

// Kilobytes of a byte figure as the 32-bit counters and texts hold them:
// bytes / 1024, truncated toward zero, exact up to 2 TiB, wrapping beyond.
int32_t KilobytesOf(int64_t bytes);
