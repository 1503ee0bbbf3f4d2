// Custom view templates: the text of each of the 24 fields and the in-place
// expansion of a template. All figures come from the record; nothing here
// keeps state of its own.
#include "display/templates.h"

#include <cstdint>

#include "ce/format.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "core/wrap.h"

namespace {

constexpr int kLast = kItemTextChars - 1;  // last index: always the terminator

// Length of a text, never looking past `cap` characters.
int BoundedLength(LPCWSTR text, int cap) {
  int n = 0;
  while (n < cap && text[n] != 0) ++n;
  return n;
}

// The running session's byte figures, in whole kilobytes. While a session is
// accounted they add the rounding surplus so far; once it has closed,
// SessionIn and SessionOut already hold it, so they stand alone. The sums are
// the true 64-bit ones while the session is tracked, the phone's wrapping
// 32-bit ones otherwise (core/counters.h).
int32_t SessionInKilobytes(const MeterStateRecord& rec) {
  return KilobytesOf(SessionSum(rec, rec.Connected ? kTermIn | kTermInSurplus | kTermHalfRoundSurplus : kTermIn));
}
int32_t SessionOutKilobytes(const MeterStateRecord& rec) {
  return KilobytesOf(SessionSum(rec, rec.Connected ? kTermOut | kTermHalfRoundSurplus : kTermOut));
}
int32_t SessionTotalKilobytes(const MeterStateRecord& rec) {
  const unsigned counts = kTermIn | kTermOut;
  return KilobytesOf(SessionSum(rec, rec.Connected ? counts | kTermInSurplus | kTermRoundSurplus : counts));
}

// Kilobytes of the session that count toward a period: 0 while offline.
int32_t Online(const MeterStateRecord& rec, int32_t kilobytes) { return rec.Connected ? kilobytes : 0; }

// A period's money: its cost counter as unsigned 32-bit plus the session's cost
// while online, in currency units.
double PeriodMoney(const MeterStateRecord& rec, int32_t periodCost) {
  uint64_t sum = uint64_t(uint32_t(periodCost));
  if (rec.Connected) sum += uint64_t(rec.SessionCost);
  return double(int64_t(sum)) * 0.01;
}

double Megabytes(int32_t kilobytes) { return double(kilobytes) * (1.0 / 1024); }

// True when the two letters name one of the 24 fields.
bool IsField(WCHAR period, WCHAR kind) {
  switch (period) {
    case u'C':
      switch (kind) {
        case u'I': case u'O': case u'A': case u'C': case u'D': case u'T': case u'N': case u'S': case u'R':
          return true;
        default: return false;
      }
    case u'D': case u'M': case u'A':
      switch (kind) {
        case u'I': case u'O': case u'A': case u'C': case u'D': return true;
        default: return false;
      }
    default: return false;
  }
}

// Hours, minutes and seconds of a duration.
int WriteDuration(WCHAR* out, int cap, int hours, int minutes, int seconds) {
  return _snwprintf(out, cap, u"%02dh:%02dm:%02ds", hours, minutes, seconds);
}

// Writes the text of a valid field into out (cap characters) and returns the
// length written.
int WriteField(const MeterStateRecord& m, WCHAR period, WCHAR kind, WCHAR* out, int cap) {
  int n = 0;
  if (period == u'C') {
    switch (kind) {
      case u'I': n = _snwprintf(out, cap, u"%d", SessionInKilobytes(m)); break;
      case u'O': n = _snwprintf(out, cap, u"%d", SessionOutKilobytes(m)); break;
      case u'A': n = _snwprintf(out, cap, u"%d", SessionTotalKilobytes(m)); break;
      case u'R': n = _snwprintf(out, cap, u"%d", KilobytesOf(SessionSum(m, kTermRoundSurplus | kTermInSurplus))); break;
      case u'C': n = _snwprintf(out, cap, u"%.2f", double(m.SessionCost) * 0.01); break;
      case u'S': n = _snwprintf(out, cap, u"%.2f", double(m.SessionSpeed) * (1.0 / 1024)); break;
      case u'T':
        n = _snwprintf(out, cap, u"%02d:%02d", int(m.SessionStart.wHour), int(m.SessionStart.wMinute));
        break;
      case u'D': {  // the session alone is split as a signed number
        int32_t v = m.SessionDur;
        n = WriteDuration(out, cap, v / 3600, (v % 3600) / 60, v % 60);
        break;
      }
      case u'N': {  // copied bounded, so an unterminated field is never overread
        WCHAR name[kSessionNameChars];
        int len = BoundedLength(m.SessionName, kSessionNameChars - 1);
        for (int i = 0; i < len; ++i) name[i] = m.SessionName[i];
        name[len] = 0;
        n = _snwprintf(out, cap, u"%s", name);
        break;
      }
    }
  } else {
    int32_t in = m.TotalIn, out32 = m.TotalOut, cost = m.TotalCost, dur = m.TotalDur;
    if (period == u'D') { in = m.DayIn; out32 = m.DayOut; cost = m.DayCost; dur = m.DayDur; }
    if (period == u'M') { in = m.MonthIn; out32 = m.MonthOut; cost = m.MonthCost; dur = m.MonthDur; }
    switch (kind) {
      case u'I': n = _snwprintf(out, cap, u"%.2f", Megabytes(WrapAdd32(in, Online(m, SessionInKilobytes(m))))); break;
      case u'O': n = _snwprintf(out, cap, u"%.2f", Megabytes(WrapAdd32(out32, Online(m, SessionOutKilobytes(m))))); break;
      case u'A':
        n = _snwprintf(out, cap, u"%.2f", Megabytes(WrapAdd32(WrapAdd32(in, out32), Online(m, SessionTotalKilobytes(m)))));
        break;
      case u'C': n = _snwprintf(out, cap, u"%.2f", PeriodMoney(m, cost)); break;
      case u'D': {  // period durations are summed and split unsigned
        uint32_t v = uint32_t(dur) + (m.Connected ? uint32_t(m.SessionDur) : 0u);
        n = WriteDuration(out, cap, int(v / 3600), int((v % 3600) / 60), int(v % 60));
        break;
      }
    }
  }
  if (n < 0) {  // the formatter failed: show the field as empty
    out[0] = 0;
    return 0;
  }
  return n < cap ? n : cap - 1;
}

// Copies src into dst (capacity cap, terminator included), cut at cap - 1;
// returns the characters copied.
int CopyCut(WCHAR* dst, int cap, LPCWSTR src) {
  int n = 0;
  while (n < cap - 1 && src[n] != 0) {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = 0;
  return n;
}

// FormatField's work; answers the length of the field's own text, or -1.
int FormatFieldText(const MeterStateRecord& rec, LPCWSTR pair, WCHAR* out) {
  if (pair[0] == 0 || pair[1] == 0 || !IsField(pair[0], pair[1])) return -1;
  int n = WriteField(rec, pair[0], pair[1], out, kItemTextChars);
  CopyCut(out + n, kItemTextChars - n, pair + 2);
  return n;
}

}  // namespace

bool FormatField(const MeterStateRecord& rec, LPCWSTR pair, WCHAR* out) { return FormatFieldText(rec, pair, out) >= 0; }

void ExpandTemplate(const MeterStateRecord& rec, WCHAR* text) {
  text[kLast] = 0;  // a template read from outside may lack its terminator
  int pos = 0;
  for (;;) {
    while (text[pos] != 0 && text[pos] != u'%') ++pos;
    if (text[pos] == 0) return;
    WCHAR scratch[kItemTextChars];
    int fieldLength = FormatFieldText(rec, text + pos + 1, scratch);
    if (fieldLength < 0) {
      text[pos] = u'_';
      ++pos;
      continue;
    }
    // text becomes what stood before the field, the field's text and the rest.
    int written = CopyCut(text + pos, kItemTextChars - pos, scratch);
    // Resume after the inserted field text: it is never searched again.
    pos += fieldLength < written ? fieldLength : written;
  }
}
