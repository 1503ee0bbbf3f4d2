// The counter backup file: sixteen signed decimals, written into a kept
// spare and traded with the file atomically.
#include "core/counters.h"

#include "ce/files.h"
#include "ce/format.h"
#include "core/counter_file_guard.h"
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
CostWords CostWithSession(const MeterStateRecord& rec, int32_t cost, bool withSession) {
  if (!withSession) return {cost, 0};
  uint64_t sum = uint64_t(uint32_t(cost)) + uint64_t(rec.SessionCost);
  return {int32_t(uint32_t(sum)), int32_t(uint32_t(sum >> 32))};
}

// One term of a session sum: the wide figure while tracked, else the field.
int64_t Figure(bool tracked, int64_t wide, int32_t field) { return tracked ? wide : int64_t(field); }

}  // namespace

bool IsSessionTracked(const MeterStateRecord& s) {
  return Wrap32(s.SessionIn64) == s.SessionIn && Wrap32(s.SessionOut64) == s.SessionOut &&
         Wrap32(s.RoundSurplus64) == s.RoundSurplus && Wrap32(s.InSurplus64) == s.InSurplus;
}

int64_t SessionSum64(const MeterStateRecord& s, unsigned terms) {
  const bool tracked = IsSessionTracked(s);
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

int64_t SessionSum(const MeterStateRecord& rec, unsigned terms) {
  const int64_t sum = SessionSum64(rec, terms);
  return IsSessionTracked(rec) ? sum : int64_t(Wrap32(sum));
}

int32_t KilobytesOf(int64_t bytes) { return Wrap32(bytes / kBytesPerKB); }

void SaveCounters(const MeterStateRecord& s) {
  const bool session = s.Connected == 1;
  int32_t d = 0, i = 0, o = 0;
  if (session) {
    d = s.SessionDur;
    i = KilobytesOf(SessionSum(s, kTermIn | kTermInSurplus | kTermHalfRoundSurplus));
    o = KilobytesOf(SessionSum(s, kTermOut | kTermHalfRoundSurplus));
  }
  CostWords total = CostWithSession(s, s.TotalCost, session);
  CostWords month = CostWithSession(s, s.MonthCost, session);
  CostWords day = CostWithSession(s, s.DayCost, session);

  // An unread file holds figures that these counters do not have.
  if (CounterFileHeld()) return;
  WCHAR wide[kCounterFileValues * 12];
  int n = _snwprintf(wide, sizeof wide / sizeof wide[0], u"%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d",
                     WrapAdd32(s.TotalDur, d), WrapAdd32(s.TotalIn, i), WrapAdd32(s.TotalOut, o), total.low, total.high,
                     WrapAdd32(s.MonthDur, d), WrapAdd32(s.MonthIn, i), WrapAdd32(s.MonthOut, o), month.low, month.high,
                     WrapAdd32(s.DayDur, d), WrapAdd32(s.DayIn, i), WrapAdd32(s.DayOut, o), day.low, day.high,
                     s.PeriodDate);
  if (n <= 0 || size_t(n) >= sizeof wide / sizeof wide[0]) return;
  // Digits, minus signs and spaces: one byte each in the file.
  char text[sizeof wide / sizeof wide[0]];
  for (int k = 0; k < n; ++k) text[k] = char(wide[k]);
  // The temporary is the spare the last save kept (the version before), or
  // a new file: written over from its start and cut to the new text, made
  // durable, then traded with the file in one step, so the file is always
  // a whole version and the next save writes over this one's predecessor.
  HANDLE file = CreateFileW(kCounterTempFile, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  bool ok = WriteFile(file, text, DWORD(n), &written, nullptr) && SetEndOfFile(file) && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  if (!ok || !ReplaceFileW(kCounterFile, kCounterTempFile, kCounterTempFile, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr))
    DeleteFileW(kCounterTempFile);
}

namespace {

// The counter file read a chunk at a time, so a file of any length costs
// the same small buffer.
// Without a file it reads the bytes it was given, whole.
struct CounterReader {
  HANDLE file = INVALID_HANDLE_VALUE;
  char chunk[256];
  const char* bytes = chunk;
  size_t pos = 0, size = 0;
  bool failed = false;  // a read failed: the file is unreadable

  // The next byte, or -1 at the end of the file or after a failed read.
  int Peek() {
    if (pos == size && !failed && file != INVALID_HANDLE_VALUE) {
      DWORD got = 0;
      pos = size = 0;
      if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) failed = true, got = 0;
      size = got;
    }
    return pos < size ? static_cast<unsigned char>(bytes[pos]) : -1;
  }
  void Skip() { ++pos; }
};

bool IsSeparator(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

enum class Token { Number, End, Bad };

// The next "%d" number (after separators): an optional minus and one or
// more digits that fit 32 bits, ended by a separator or the end of the
// file. End when only separators are left; Bad at anything else: a word, a
// NUL, "0x800", a lone "-".
Token NextNumber(CounterReader* in, int32_t* value) {
  while (IsSeparator(in->Peek())) in->Skip();
  if (in->Peek() == -1) return Token::End;
  bool negative = in->Peek() == '-';
  if (negative) in->Skip();
  int64_t v = 0;
  int digits = 0;
  for (int c = in->Peek(); c >= '0' && c <= '9'; c = in->Peek(), ++digits) {
    v = v * 10 + (c - '0');
    if (v > int64_t(INT32_MAX) + 1) return Token::Bad;
    in->Skip();
  }
  if (digits == 0 || (in->Peek() != -1 && !IsSeparator(in->Peek()))) return Token::Bad;
  if (negative) v = -v;
  if (v > INT32_MAX) return Token::Bad;
  *value = int32_t(v);
  return Token::Number;
}

// Read: the file's numbers, sixteen or fewer (a short file, which leaves
// the later fields as they are). Damaged: a value that is no number.
enum class ReadResult { Read, Damaged, Absent, Unreadable };

// Reads up to the sixteen values of `in` into `values`; *count of them are good.
ReadResult ReadValuesOf(CounterReader* in, int32_t* values, int* count) {
  *count = 0;
  Token token = Token::Number;
  while (*count < kCounterFileValues && (token = NextNumber(in, &values[*count])) == Token::Number) ++*count;
  if (in->failed) return ReadResult::Unreadable;
  return token == Token::Bad ? ReadResult::Damaged : ReadResult::Read;
}

// The same from the counter file.
ReadResult ReadCounterValues(int32_t* values, int* count) {
  *count = 0;
  CounterReader in;
  in.file = CreateFileW(kCounterFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (in.file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::Absent : ReadResult::Unreadable;
  }
  ReadResult result = ReadValuesOf(&in, values, count);
  CloseHandle(in.file);
  return result;
}

// Puts the first `count` values into their fields; the high words go nowhere.
void TakeValues(MeterStateRecord& s, const int32_t* values, int count) {
  int32_t* const fields[kCounterFileValues] = {
      &s.TotalDur, &s.TotalIn, &s.TotalOut, &s.TotalCost, nullptr,  &s.MonthDur, &s.MonthIn, &s.MonthOut,
      &s.MonthCost, nullptr,   &s.DayDur,   &s.DayIn,     &s.DayOut, &s.DayCost,  nullptr,   &s.PeriodDate,
  };
  for (int i = 0; i < count; ++i)
    if (fields[i]) *fields[i] = values[i];
}

}  // namespace

void ReadCounters(MeterStateRecord& s) {
  // A save that died before its rename left its temporary; the file itself
  // is whole, so the leftover only goes (saves run on this thread too).
  DeleteFileW(kCounterTempFile);
  int32_t values[kCounterFileValues];
  int count = 0;
  ReadResult result = ReadCounterValues(values, &count);
  if (result == ReadResult::Absent) return ReleaseCounterFile();
  if (result == ReadResult::Unreadable) return HoldCounterFile();
  // The fields before any damage or the end are taken; a damaged file is
  // set aside before a save writes this state's figures over the rest.
  TakeValues(s, values, count);
  if (result == ReadResult::Damaged) SetAsideDamagedCounterFile();
  else ReleaseCounterFile();
}

bool ReadCountersFrom(MeterStateRecord& s, const char* bytes, size_t size) {
  CounterReader in;
  in.bytes = bytes, in.size = size;
  int32_t values[kCounterFileValues];
  int count = 0;
  ReadResult result = ReadValuesOf(&in, values, &count);
  TakeValues(s, values, count);
  return result != ReadResult::Damaged;
}
