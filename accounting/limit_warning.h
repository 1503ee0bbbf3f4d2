// Limit notices, while "notify" is on: the user is told once when a
// period's used share of its limit first reaches "warnat" percent (with the
// share actually used), and once when the limit is reached (beside the alarm
// icon), in a shell bubble. A notice is told again only
// after the share has fallen back below its level: a new day or billing
// month, a raised or cleared limit, cleared statistics. The measures are
// painting's, so the notice and the alarm icon agree.
#pragma once

#include <cstdint>

#include "ce/types.h"

struct MeterStateRecord;

// Bits of the record's LimitTold[period].
constexpr uint8_t kToldWarning = 1;
constexpr uint8_t kToldReached = 2;

enum class ShareLevel { Below, Warning, Reached };

// Where `measure` stands against `limit` (0: no limit) with the warning share
// `warnAt` (0 off, else percent): Reached at or above the limit, Warning at
// or above warnAt percent of it, else Below. A negative measure is Below.
ShareLevel LimitShareLevel(int64_t measure, uint64_t limit, int32_t warnAt);

// The whole percent of `limit` that `measure` uses, truncated (59.8% is 59),
// 0..99: a share that is told as a warning is below the limit.
int32_t UsedPercent(int64_t measure, uint64_t limit);

// The bubble texts: "Day limit: 59% used", "Month limit reached", ...
// `period` is 0 day, 1 month, 2 total; `percent` 0..99. The text is cut to
// fit `capacity` characters, terminator included.
void WarningText(int period, int32_t percent, WCHAR* out, size_t capacity);
void ReachedText(int period, WCHAR* out, size_t capacity);

// With "notify" on, tells what is due for the day, month and total limits,
// in that order, and records it in the record's LimitTold; with it off,
// tells nothing and leaves LimitTold as it is. Called by the tick driver
// after each paint (AfterPaint); `window` is the item window the bubbles are
// about.
void NotifyLimitShares(MeterStateRecord& rec, HWND window);
