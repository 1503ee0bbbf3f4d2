// The counter backup file: sixteen signed decimals, written through the
// platform's text streams and replaced atomically.
#include "core/counters.h"

// The C library's stdio and wchar must be declared before the platform's
// streams: their fclose overload makes those declarations ambiguous otherwise.
#include <cstdio>
#include <cwchar>

#include "ce/files.h"
#include "core/meter_state.h"
#include "core/wrap.h"

namespace {

constexpr int32_t kBytesPerKB = 1024;

// A 64-bit cost as the two 32-bit words the file holds, each signed.
struct CostWords {
  int32_t low;
  int32_t high;
};

// S(x): x as an unsigned 32-bit number plus the live session cost, summed in
// 64 bits (wrapping, never overflowing); without a session x with high word 0.
CostWords CostWithSession(int32_t cost, bool withSession) {
  if (!withSession) return {cost, 0};
  uint64_t sum = uint64_t(uint32_t(cost)) + uint64_t(MeterState.SessionCost);
  return {int32_t(uint32_t(sum)), int32_t(uint32_t(sum >> 32))};
}

}  // namespace

void SaveCounters() {
  const MeterStateRecord& s = MeterState;
  const bool session = s.Connected == 1;
  int32_t d = 0, i = 0, o = 0;
  if (session) {
    int32_t half = HalfOf(s.RoundSurplus);
    d = s.SessionDur;
    i = Wrap32(int64_t(s.SessionIn) + s.InSurplus + half) / kBytesPerKB;
    o = WrapAdd32(s.SessionOut, half) / kBytesPerKB;
  }
  CostWords total = CostWithSession(s.TotalCost, session);
  CostWords month = CostWithSession(s.MonthCost, session);
  CostWords day = CostWithSession(s.DayCost, session);

  CEFILE* file = _wfopen(kCounterTempFile, u"wtc");
  if (!file) return;
  bool written =
      fwprintf(file, u"%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", WrapAdd32(s.TotalDur, d),
               WrapAdd32(s.TotalIn, i), WrapAdd32(s.TotalOut, o), total.low, total.high, WrapAdd32(s.MonthDur, d),
               WrapAdd32(s.MonthIn, i), WrapAdd32(s.MonthOut, o), month.low, month.high, WrapAdd32(s.DayDur, d),
               WrapAdd32(s.DayIn, i), WrapAdd32(s.DayOut, o), day.low, day.high, s.PeriodDate) >= 0;
  written = fflush(file) == 0 && written;
  written = fclose(file) == 0 && written;
  if (!written ||
      !MoveFileExW(kCounterTempFile, kCounterFile, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(kCounterTempFile);
  }
}

void ReadCounters() {
  MeterStateRecord& s = MeterState;
  // Where each value of the file goes, in order; the high words go nowhere.
  int32_t* const fields[kCounterFileValues] = {
      &s.TotalDur, &s.TotalIn, &s.TotalOut, &s.TotalCost, nullptr,  &s.MonthDur, &s.MonthIn, &s.MonthOut,
      &s.MonthCost, nullptr,   &s.DayDur,   &s.DayIn,     &s.DayOut, &s.DayCost,  nullptr,   &s.PeriodDate,
  };
  // A save that died before its rename left its temporary; the file itself
  // is whole, so the leftover only goes (saves run on this thread too).
  DeleteFileW(kCounterTempFile);
  CEFILE* file = _wfopen(kCounterFile, u"rt");
  if (!file) return;
  for (int32_t* field : fields) {
    int32_t value = 0;
    if (fwscanf(file, u"%d", &value) != 1) break;
    if (field) *field = value;
  }
  fclose(file);
}
