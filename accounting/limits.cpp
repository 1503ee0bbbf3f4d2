// Limit checks over the record: the measures of a period, the test of one
// limit, and the alarm and tap operations built on them.
#include "accounting/limits.h"

#include "core/counters.h"
#include "core/meter_state.h"
#include "core/wrap.h"
#include "core/settings.h"

namespace {

constexpr unsigned kAllTerms = kTermIn | kTermOut | kTermInSurplus | kTermRoundSurplus;

// The session's raw byte sum RoundSurplus + InSurplus + SessionOut + SessionIn,
// exact in 64 bits (the true figures while the session is tracked).
int64_t SessionBytes(const MeterStateRecord& rec) { return SessionSum64(rec, kAllTerms); }

int32_t PeriodKilobytes(const MeterStateRecord& rec, int32_t in, int32_t out) {
  int32_t sum = WrapAdd32(out, in);
  return rec.Connected ? WrapAdd32(sum, SessionKilobytes(rec)) : sum;
}

// The period's kilobytes with the session's whole kilobytes while online, in
// 64 bits; equal to PeriodKilobytes wherever that does not wrap.
int64_t WidePeriodKilobytes(const MeterStateRecord& rec, int32_t in, int32_t out) {
  int64_t sum = int64_t(in) + out;
  return rec.Connected ? sum + SessionBytes(rec) / 1024 : sum;
}

bool IsPeriodAtLimit(const MeterStateRecord& rec, uint64_t limit, int32_t cost, int32_t in, int32_t out, bool tap) {
  if (limit == 0) return false;
  if (limit < kTrafficLimitMin) return IsMeasureAtLimit(MoneyMeasure(rec, cost), limit);
  return IsMeasureAtLimit(tap ? TapTrafficMeasure(rec, in, out) : PaintTrafficMeasure(rec, in, out), limit);
}

}  // namespace

int32_t SessionKilobytes(const MeterStateRecord& rec) {
  // Past 2 GiB the true sum while tracked; else the phone's 32-bit sum, which
  // wraps. The division then truncates toward zero.
  return KilobytesOf(SessionSum(rec, kAllTerms));
}

int32_t DayKilobytes(const MeterStateRecord& rec) { return PeriodKilobytes(rec, rec.DayIn, rec.DayOut); }
int32_t MonthKilobytes(const MeterStateRecord& rec) { return PeriodKilobytes(rec, rec.MonthIn, rec.MonthOut); }
int32_t TotalKilobytes(const MeterStateRecord& rec) { return PeriodKilobytes(rec, rec.TotalIn, rec.TotalOut); }

int64_t MoneyMeasure(const MeterStateRecord& rec, int32_t periodCost) {
  uint64_t sum = uint64_t(uint32_t(periodCost));
  if (rec.Connected) sum += uint64_t(rec.SessionCost);  // modulo 2^64, as a signed sum
  return int64_t(sum);
}

int64_t PaintTrafficMeasure(const MeterStateRecord& rec, int32_t periodIn, int32_t periodOut) {
  return WidePeriodKilobytes(rec, periodIn, periodOut) * 1024;
}

int64_t TapTrafficMeasure(const MeterStateRecord& rec, int32_t periodIn, int32_t periodOut) {
  int64_t bytes = (int64_t(periodIn) + periodOut) * 1024;
  return rec.Connected ? bytes + SessionBytes(rec) : bytes;
}

bool IsMeasureAtLimit(int64_t measure, uint64_t limit) {
  return limit != 0 && measure >= 0 && uint64_t(measure) >= limit;
}

uint64_t HeldLimit(uint32_t limit, uint32_t largeMB) {
  return limit == kLargeLimitMarker && largeMB != 0 ? uint64_t(largeMB) << 20 : limit;
}

uint64_t DayHeldLimit(const MeterStateRecord& m) { return HeldLimit(m.DayLimit, m.DayLimitMB); }
uint64_t MonthHeldLimit(const MeterStateRecord& m) { return HeldLimit(m.MonthLimit, m.MonthLimitMB); }
uint64_t TotalHeldLimit(const MeterStateRecord& m) { return HeldLimit(m.TotalLimit, m.TotalLimitMB); }

bool IsLimitExceeded(const MeterStateRecord& m) {
  return IsPeriodAtLimit(m, DayHeldLimit(m), m.DayCost, m.DayIn, m.DayOut, false) ||
         IsPeriodAtLimit(m, MonthHeldLimit(m), m.MonthCost, m.MonthIn, m.MonthOut, false) ||
         IsPeriodAtLimit(m, TotalHeldLimit(m), m.TotalCost, m.TotalIn, m.TotalOut, false);
}

void ClearExceededLimit(MeterStateRecord& m) {
  // A cleared limit of 0 also ends the large one it stood for.
  if (IsPeriodAtLimit(m, DayHeldLimit(m), m.DayCost, m.DayIn, m.DayOut, true)) {
    m.DayLimit = 0;
  } else if (IsPeriodAtLimit(m, MonthHeldLimit(m), m.MonthCost, m.MonthIn, m.MonthOut, true)) {
    m.MonthLimit = 0;
  } else if (IsPeriodAtLimit(m, TotalHeldLimit(m), m.TotalCost, m.TotalIn, m.TotalOut, true)) {
    m.TotalLimit = 0;
  }
  SaveLimitReset(m);  // all three, whether or not one was cleared
}
