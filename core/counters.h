// The counter backup file: the day, month and total counters and PeriodDate
// as sixteen decimal numbers in "\windows\nv.need", rewritten whole by
// SaveCounters and read back by ReadCounters at every settings load.
#pragma once

#include "ce/types.h"

inline constexpr const WCHAR* kCounterFile = u"\\windows\\nv.need";
// Written first and renamed over kCounterFile, so that a failed save leaves
// the previous file as it was.
inline constexpr const WCHAR* kCounterTempFile = u"\\windows\\nv.need.tmp";
inline constexpr int kCounterFileValues = 16;

// Writes the counters, plus the running session's share while `Connected` is
// 1, as "%d" numbers separated by single spaces. The file is replaced only
// once the new text is durably written; on any failure the previous file
// stays and nothing is shown (the next save tries again).
void SaveCounters();

// Reads the sixteen numbers into the counters, in order; the three high
// words are read and discarded. At the first value that cannot be read (end
// of file, not a number) that field and all later ones keep their values;
// anything after the sixteenth is ignored. No file: nothing changes. A
// temporary left by a save that died before its rename is removed first.
void ReadCounters();
