// What keeps the stored counters from being lost when the counter file is
// there but cannot be read, or is damaged: a hold that stops saves from
// replacing an unread file, and a copy of a damaged file set aside before
// the first save replaces it. Each failure is reported once.
#pragma once

#include "ce/types.h"

inline constexpr const WCHAR* kCounterDamagedFile = u"\\windows\\nv.need.damaged";
inline constexpr const WCHAR* kCounterDamagedTempFile = u"\\windows\\nv.need.damaged.tmp";
inline constexpr const WCHAR* kCounterUnreadableText =
    u"Can't read the counter file. It is kept, and the counters are not saved over it until it can be read.";
inline constexpr const WCHAR* kCounterDamagedText =
    u"The counter file is damaged. A copy is kept as \\windows\\nv.need.damaged.";

// The file exists but could not be read: until it is read (or the
// statistics are cleared) no save replaces it. Reported once per hold.
void HoldCounterFile();
// The file was read, is absent, or the user cleared the statistics.
void ReleaseCounterFile();
bool CounterFileHeld();

// Copies the damaged counter file, whole, to kCounterDamagedFile, durably,
// and reports it once. When the copy cannot be made the file is held
// instead, so the next save does not destroy its only copy.
void SetAsideDamagedCounterFile();
