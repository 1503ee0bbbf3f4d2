// Session close and session log: the final rounding and cost of a session,
// its share of the day, month and total, its log record and the release of
// the item's own connection request.
#include "accounting/session.h"

// Before ce/files.h: its stream functions share names with the C library's.
#include <cstdio>
#include <cwchar>

#include "accounting/log_guard.h"
#include "accounting/tariff.h"
#include "ce/codepage.h"
#include "ce/files.h"
#include "ce/format.h"
#include "ce/msgbox.h"
#include "connection/active.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "core/wrap.h"

namespace {

// Copies a fixed text field, bounded by its capacity, into a terminated text.
void CopyField(WCHAR* dst, const WCHAR* field, int chars) {
  int n = 0;
  while (n < chars - 1 && field[n] != 0) {
    dst[n] = field[n];
    ++n;
  }
  dst[n] = 0;
}

// Adds the closed session to one period's four counters (32-bit, wrapping).
void AddToPeriod(int32_t& in, int32_t& out, int32_t& dur, int32_t& cost, int32_t kbIn, int32_t kbOut,
                 int32_t seconds, int32_t cents) {
  in = WrapAdd32(in, kbIn);
  out = WrapAdd32(out, kbOut);
  dur = WrapAdd32(dur, seconds);
  cost = WrapAdd32(cost, cents);
}

}  // namespace

void FormatLogLine(const MeterStateRecord& m, WCHAR* line) {
  WCHAR name[kSessionNameChars];
  WCHAR currency[kCurrencyChars];
  CopyField(name, m.SessionName, kSessionNameChars);
  CopyField(currency, m.currency, kCurrencyChars);
  const SYSTEMTIME& t = m.SessionStart;
  _snwprintf(line, kLogLineChars, u"#%02d.%02d.%04d %02d:%02d=%s[in%d kB;out%d kB;dur%d sec.;cost%.2f %s]#",
             int(t.wDay), int(t.wMonth), int(t.wYear), int(t.wHour), int(t.wMinute), name, KilobytesOf(SessionSum(m, kTermIn)),
             KilobytesOf(SessionSum(m, kTermOut)), m.SessionDur, double(m.SessionCost) / 100, currency);
}

void AppendLogRecord(const MeterStateRecord& rec, LPCWSTR line) {
  WCHAR path[kLogPathChars];
  CopyField(path, rec.logpath, kLogPathChars);
  if (path[0] == 0) return;  // no log without a path
  // The record is CR LF and the line, written with one write that lands
  // whole or is cut back. Every character of the line fits in two bytes of
  // the ANSI code page.
  char record[2 + 2 * kLogLineChars];
  record[0] = '\r';
  record[1] = '\n';
  int converted = WideCharToMultiByte(CP_ACP, 0, line, -1, record + 2, int(sizeof record - 2), nullptr, nullptr);
  if (converted <= 0) return;
  if (!IsLogPathAllowed(path)) return;  // the device's own files are no log
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (file == INVALID_HANDLE_VALUE) return;
  // At the end, whole or not at all; without the terminator.
  if (!AppendWhole(file, record, DWORD(2 + converted - 1)))
    MessageBoxW(0, kLogWriteFailedText, nullptr, MB_ICONWARNING | MB_TOPMOST);
  CloseHandle(file);
}

void CloseSession(MeterStateRecord& m) {
  if (!m.Connected) return;
  m.Connected = 0;

  const TariffPrices prices = SelectPrices(m, m.SessionStart.wHour);
  if (m.minsize > 0) AddRoundingSurplus(m, m.minsize, prices.out);
  FoldRoundingSurplus(m);
  // The rounded counts: the true 64-bit ones while the session is tracked.
  const int64_t in = SessionSum(m, kTermIn), out = SessionSum(m, kTermOut);
  m.SessionCost = FinalCost(m, prices, in, out);
  m.PeriodDate = MakeDateCode(m.SessionStart);

  const int32_t kbIn = KilobytesOf(in), kbOut = KilobytesOf(out);
  const int32_t cents = Wrap32(m.SessionCost);  // the low 32 bits
  AddToPeriod(m.DayIn, m.DayOut, m.DayDur, m.DayCost, kbIn, kbOut, m.SessionDur, cents);
  AddToPeriod(m.MonthIn, m.MonthOut, m.MonthDur, m.MonthCost, kbIn, kbOut, m.SessionDur, cents);
  AddToPeriod(m.TotalIn, m.TotalOut, m.TotalDur, m.TotalCost, kbIn, kbOut, m.SessionDur, cents);

  WCHAR line[kLogLineChars];
  FormatLogLine(m, line);
  AppendLogRecord(m, line);

  ReleaseConnectionRequest(m);

  SaveCounters(m);
}
