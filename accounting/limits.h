// Limit checks: the day, month and total limits, each either money (cents)
// or traffic (bytes) by the value's range; whether one is reached, and the
// tap that clears the first reached one. Also the period kilobyte figures
// that painting, the limit checks and the status views share.
#pragma once

#include <cstdint>

struct MeterStateRecord;

/* Shared period figures (signed 32-bit kilobytes, wrapping as the phone's do;
   from the session's true 64-bit bytes while it is tracked, so right up to
   2 TiB) */

// (RoundSurplus + InSurplus + SessionOut + SessionIn) / 1024, truncated.
int32_t SessionKilobytes(const MeterStateRecord& rec);
// The period's incoming plus outgoing kilobytes, plus the session
// kilobytes while a session is accounted.
int32_t DayKilobytes(const MeterStateRecord& rec);
int32_t MonthKilobytes(const MeterStateRecord& rec);
int32_t TotalKilobytes(const MeterStateRecord& rec);

/* Measures compared with a limit (64-bit: they never wrap) */

// The period's cost counter (as unsigned 32-bit) plus SessionCost while
// online, in cents.
int64_t MoneyMeasure(const MeterStateRecord& rec, int32_t periodCost);
// Painting's measure: (period kilobytes + session kilobytes if online) x 1024.
int64_t PaintTrafficMeasure(const MeterStateRecord& rec, int32_t periodIn, int32_t periodOut);
// A tap's measure: period kilobytes x 1024 + the session's raw byte sum if online.
int64_t TapTrafficMeasure(const MeterStateRecord& rec, int32_t periodIn, int32_t periodOut);
// A limit is reached when it is not 0 and the measure is at least the limit;
// a negative measure is below every limit.
bool IsMeasureAtLimit(int64_t measure, uint64_t limit);

/* The limit a period is held to */

// The period's limit (cents below kTrafficLimitMin, else bytes): the phone's
// value, or the large limit in bytes (MiB x 1048576) while the phone's value
// is kLargeLimitMarker and a large limit is set.
uint64_t HeldLimit(uint32_t limit, uint32_t largeMB);
uint64_t DayHeldLimit(const MeterStateRecord& rec);
uint64_t MonthHeldLimit(const MeterStateRecord& rec);
uint64_t TotalHeldLimit(const MeterStateRecord& rec);

/* Operations */

// True when the day, month or total limit is reached (painting's measure).
bool IsLimitExceeded(const MeterStateRecord& rec);
// Clears the first reached limit (day, month, total; a tap's measure), then
// stores all three limits in the registry, whether or not one was cleared.
void ClearExceededLimit(MeterStateRecord& rec);
