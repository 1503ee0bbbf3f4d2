// The loaded item's session in the device folder, brought up to date after
// every paint whose figures changed.
#include "host/figures/session_writer.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "ce/device.h"
#include "ce/time.h"
#include "core/counters.h"
#include "host/common/text_line.h"
#include "host/common/today_screen.h"

namespace figures {
namespace {

struct WriterState {
  bool written = false;    // a file of this process is in the folder
  bool failing = false;    // the last write failed (said once)
};
WriterState g_writer;
// Set when a new counter file is put in place (CountersReplaced), taken by
// the next paint: no look at the file itself per paint.
std::atomic<bool> g_countersReplaced{false};

// Writes `v` in decimal at `at`, zero-padded to `width` digits, as "%0*u"
// prints it; returns the end. `at` has room for 10 digits.
char* PutPadded(char* at, unsigned v, int width) {
  char digits[10];
  int n = 0;
  do digits[n++] = char('0' + v % 10), v /= 10;
  while (v != 0);
  for (; width > n; --width) *at++ = '0';
  while (n > 0) *at++ = digits[--n];
  return at;
}

// "YYYY-MM-DD hh:mm:ss", the text "%04u-%02u-%02u %02u:%02u:%02u" makes of
// the fields, built without the C library's formatter (two a paint).
void TimeText(const SYSTEMTIME& t, std::string* out) {
  char text[6 * 11];
  char* at = PutPadded(text, t.wYear, 4);
  *at++ = '-', at = PutPadded(at, t.wMonth, 2);
  *at++ = '-', at = PutPadded(at, t.wDay, 2);
  *at++ = ' ', at = PutPadded(at, t.wHour, 2);
  *at++ = ':', at = PutPadded(at, t.wMinute, 2);
  *at++ = ':', at = PutPadded(at, t.wSecond, 2);
  out->assign(text, size_t(at - text));
}

void CopySession(const MeterStateRecord& from, MeterStateRecord* to) {
  to->Connected = from.Connected;
  to->SessionIn = from.SessionIn, to->SessionOut = from.SessionOut;
  to->InSurplus = from.InSurplus, to->RoundSurplus = from.RoundSurplus;
  to->SessionIn64 = from.SessionIn64, to->SessionOut64 = from.SessionOut64;
  to->InSurplus64 = from.InSurplus64, to->RoundSurplus64 = from.RoundSurplus64;
}

bool SameFigures(const SessionFile& a, const SessionFile& b) {
  return a.inBytes == b.inBytes && a.outBytes == b.outBytes && a.seconds == b.seconds && a.cents == b.cents &&
         a.name == b.name && a.start == b.start;
}

// Writes the session's figures unless they are those written last and the
// counter file has not been saved since (`saved`: then the file is also
// checked to be still in its place, one look per save, not per paint).
void Write(const ItemApi& api, const MeterStateRecord& item, bool saved) {
  static SessionFile s, last;  // reused: a paint costs no heap
  if (s.name.capacity() < 128) {
    s.name.reserve(128), s.start.reserve(32), s.saved.reserve(32);
    last.name.reserve(128), last.start.reserve(32);
  }
  SessionOfRecordInto(api, item, &s);
  if (g_writer.written && !saved && !g_writer.failing && SameFigures(s, last)) return;
  std::string error;
  if (WriteSessionFile(ce::device::Root(), s, &error, saved || !g_writer.written)) {
    last.name.assign(s.name), last.start.assign(s.start);
    last.inBytes = s.inBytes, last.outBytes = s.outBytes, last.seconds = s.seconds, last.cents = s.cents;
    g_writer.written = true;
    g_writer.failing = false;
  } else if (!g_writer.failing) {
    g_writer.failing = true;
    std::fprintf(stderr, "norvane-today: cannot write the session file: %s\n", error.c_str());
  }
}

}  // namespace

SessionFile SessionOfRecord(const ItemApi& api, const MeterStateRecord& item) {
  SessionFile s;
  SessionOfRecordInto(api, item, &s);
  return s;
}

void SessionOfRecordInto(const ItemApi& api, const MeterStateRecord& item, SessionFile* s) {
  static const pid_t pid = getpid();
  static MeterStateRecord own;  // this program's record, which never meters
  CopySession(item, &own);
  own.Connected = 1;  // the sums of a running session: counts plus surplus so far
  s->pid = pid;
  // The name and the start change once a session: their texts are made again
  // only then, not at every paint.
  static WCHAR lastName[kSessionNameChars];
  static SYSTEMTIME lastStart;
  static std::string nameText, startText;
  static bool made = false;
  if (!made || std::memcmp(lastName, item.SessionName, sizeof lastName) != 0 ||
      std::memcmp(&lastStart, &item.SessionStart, sizeof lastStart) != 0) {
    std::memcpy(lastName, item.SessionName, sizeof lastName);
    lastStart = item.SessionStart;
    today::Utf8TextInto(today::FieldText(item.SessionName, kSessionNameChars), &nameText);
    TimeText(item.SessionStart, &startText);
    made = true;
  }
  s->name.assign(nameText);
  s->start.assign(startText);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  TimeText(now, &s->saved);
  s->inBytes = api.SessionSum(own, kTermIn | kTermInSurplus | kTermHalfRoundSurplus);
  s->outBytes = api.SessionSum(own, kTermOut | kTermHalfRoundSurplus);
  s->seconds = item.SessionDur;
  s->cents = item.SessionCost;
}

void UpdateSessionFile() {
  const ItemApi* api = today::LoadedLibrary().api;
  bool saved = g_countersReplaced.exchange(false);
  if (!api) return;
  const MeterStateRecord& item = *api->ItemRecord();
  if (item.Connected == 1) {
    Write(*api, item, saved);
  } else if (g_writer.written) {
    RemoveSessionFile(ce::device::Root());
    g_writer.written = false;
  }
}

void SessionCountersReplaced() { g_countersReplaced = true; }

void StartSessionFile() {
  // The folder has one meter: a file still there is a dead one's.
  ::unlink((ce::device::Root() + "/" + kSessionFileName).c_str());
  ::unlink((ce::device::Root() + "/" + kSessionFileName + ".tmp").c_str());  // its spare
  g_writer = WriterState{};
  g_countersReplaced = false;
}

void EndSessionFile() {
  RemoveSessionFile(ce::device::Root());
  g_writer = WriterState{};
}

}  // namespace figures
