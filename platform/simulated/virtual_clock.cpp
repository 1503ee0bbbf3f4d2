// Local time and the millisecond counter. The real device reads the system
// clock; the simulated device keeps a virtual timeline that moves only by
// AdvanceClock, read safely from any thread.
#include <time.h>

#include <mutex>

#include "ce/device.h"
#include "ce/time.h"
#include "kernel/device_folder.h"

namespace {

using ce::device::Kind;

std::mutex g_mutex;
Kind g_kind = Kind::Real;      // until a device boots
uint64_t g_nowMs = 0;          // virtual ms since boot
int64_t g_baseLocalMs = 0;     // virtual local time at g_setAtMs, ms since 1970-01-01
uint64_t g_setAtMs = 0;
int64_t g_bootMonotonicMs = 0;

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

int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

namespace ce::kernel {

void ResetClock(Kind kind) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_kind = kind;
  g_nowMs = 0;
  g_setAtMs = 0;
  SYSTEMTIME start{};
  start.wYear = 2008;
  start.wMonth = 1;
  start.wDay = 1;
  g_baseLocalMs = ToLocalMs(start);
  g_bootMonotonicMs = MonotonicMs();
}

}  // namespace ce::kernel

void GetLocalTime(SYSTEMTIME* lpSystemTime) {
  if (!lpSystemTime) return;
  std::unique_lock<std::mutex> lock(g_mutex);
  if (g_kind == Kind::Simulated) {
    *lpSystemTime = FromLocalMs(g_baseLocalMs + int64_t(g_nowMs - g_setAtMs));
    return;
  }
  lock.unlock();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  SYSTEMTIME t{};
  t.wYear = WORD(local.tm_year + 1900);
  t.wMonth = WORD(local.tm_mon + 1);
  t.wDayOfWeek = WORD(local.tm_wday);
  t.wDay = WORD(local.tm_mday);
  t.wHour = WORD(local.tm_hour);
  t.wMinute = WORD(local.tm_min);
  t.wSecond = WORD(local.tm_sec > 59 ? 59 : local.tm_sec);  // a leap second shows as :59
  t.wMilliseconds = WORD(ts.tv_nsec / 1000000);
  *lpSystemTime = t;
}

DWORD GetTickCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_kind == Kind::Simulated) return DWORD(g_nowMs);
  return DWORD(uint64_t(MonotonicMs() - g_bootMonotonicMs));
}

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
  g_nowMs += ms;
}

}  // namespace ce::sim
