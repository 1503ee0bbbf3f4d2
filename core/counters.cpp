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

// One term of a session sum: the wide figure while tracked, else the field.
int64_t Figure(bool tracked, int64_t wide, int32_t field) { return tracked ? wide : int64_t(field); }

}  // namespace

bool IsSessionTracked() {
  const MeterStateRecord& s = MeterState;
  return Wrap32(s.SessionIn64) == s.SessionIn && Wrap32(s.SessionOut64) == s.SessionOut &&
         Wrap32(s.RoundSurplus64) == s.RoundSurplus && Wrap32(s.InSurplus64) == s.InSurplus;
}

int64_t SessionSum64(unsigned terms) {
  const MeterStateRecord& s = MeterState;
  const bool tracked = IsSessionTracked();
  const int64_t round = Figure(tracked, s.RoundSurplus64, s.RoundSurplus);
  // Every figure grows by at most 2^32 a poll and the surpluses by one
  // 31-bit unit a step, so real sums stay far inside 64 bits; the sum is
  // formed unsigned all the same, so none can overflow into undefined
  // behaviour.
  uint64_t sum = 0;
  if (terms & kTermIn) sum += uint64_t(Figure(tracked, s.SessionIn64, s.SessionIn));
  if (terms & kTermOut) sum += uint64_t(Figure(tracked, s.SessionOut64, s.SessionOut));
  if (terms & kTermInSurplus) sum += uint64_t(Figure(tracked, s.InSurplus64, s.InSurplus));
  if (terms & kTermRoundSurplus) sum += uint64_t(round);
  if (terms & kTermHalfRoundSurplus) sum += uint64_t(round / 2);
  return int64_t(sum);
}

int64_t SessionSum(unsigned terms) {
  const int64_t sum = SessionSum64(terms);
  return IsSessionTracked() ? sum : int64_t(Wrap32(sum));
}

int32_t KilobytesOf(int64_t bytes) { return Wrap32(bytes / kBytesPerKB); }

void SaveCounters() {
  const MeterStateRecord& s = MeterState;
  const bool session = s.Connected == 1;
  int32_t d = 0, i = 0, o = 0;
  if (session) {
    d = s.SessionDur;
    i = KilobytesOf(SessionSum(kTermIn | kTermInSurplus | kTermHalfRoundSurplus));
    o = KilobytesOf(SessionSum(kTermOut | kTermHalfRoundSurplus));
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
