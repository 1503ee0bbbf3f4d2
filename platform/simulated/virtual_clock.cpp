// The simulated device's clock: a virtual timeline that moves only by
// AdvanceClock, and a local time on it, read safely from any thread.
#include <cassert>
#include <mutex>

#include "ce/device.h"
#include "simulated/timeline.h"

namespace {

std::mutex g_mutex;
uint64_t g_nowMs = 0;          // virtual ms since boot
// The boot date, 2008-01-01 00:00, in ms since 1970-01-01.
constexpr int64_t kBootLocalMs = 13879 * int64_t(86400000);
int64_t g_baseLocalMs = kBootLocalMs;  // virtual local time at g_setAtMs
uint64_t g_setAtMs = 0;

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A date-time with fields out of range rolls over (month 13 is January of
// the next year, day 0 the last day of the month before, ...).
int64_t ToLocalMs(const SYSTEMTIME& t) {
  int64_t months = int64_t(t.wYear) * 12 + (int64_t(t.wMonth) - 1);
  int64_t y = FloorDiv(months, 12), m = months - y * 12 + 1;
  int64_t days = DaysFromCivil(y, m, 1) + (int64_t(t.wDay) - 1);
  return days * 86400000 + int64_t(t.wHour) * 3600000 + int64_t(t.wMinute) * 60000 +
         int64_t(t.wSecond) * 1000 + t.wMilliseconds;
}

SYSTEMTIME FromLocalMs(int64_t ms) {
  int64_t days = FloorDiv(ms, 86400000);
  int64_t rest = ms - days * 86400000;
  int64_t y, m, d;
  CivilFromDays(days, &y, &m, &d);
  SYSTEMTIME t{};
  t.wYear = WORD(y);
  t.wMonth = WORD(m);
  t.wDay = WORD(d);
  t.wDayOfWeek = WORD(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  t.wHour = WORD(rest / 3600000);
  t.wMinute = WORD(rest / 60000 % 60);
  t.wSecond = WORD(rest / 1000 % 60);
  t.wMilliseconds = WORD(rest % 1000);
  return t;
}

}  // namespace

namespace ce::simulated {

void ResetClock() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_nowMs = 0;
  g_setAtMs = 0;
  g_baseLocalMs = kBootLocalMs;
}

void LocalTime(SYSTEMTIME* time) {
  std::lock_guard<std::mutex> lock(g_mutex);
  *time = FromLocalMs(g_baseLocalMs + int64_t(g_nowMs - g_setAtMs));
}

}  // namespace ce::simulated

namespace ce::sim {

void SetLocalTime(const SYSTEMTIME& time) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_baseLocalMs = ToLocalMs(time);
  g_setAtMs = g_nowMs;
}

uint64_t NowMs() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_nowMs;
}

void AdvanceClock(uint64_t ms) {
  std::lock_guard<std::mutex> lock(g_mutex);
  assert(g_nowMs + ms >= g_nowMs && "the virtual clock never runs back");
  g_nowMs += ms;
}

}  // namespace ce::sim
