// Status views: chooses the line of text by StatusMode, Connected, AltView
// and custom, and formats the four built-in views.
#include "display/views.h"

#include <cstdint>
#include <cstring>

#include "accounting/limits.h"
#include "ce/format.h"
#include "core/meter_state.h"
#include "display/templates.h"

namespace {

// Copies a fixed text field into dst, bounded by both capacities (terminator
// included), so an unterminated field is never overread.
void CopyField(WCHAR* dst, int dstChars, const WCHAR* field, int fieldChars) {
  // The smaller capacity rules and one slot of it is kept for the terminator, so a capacity of 8
  // copies at most 7 characters. Both capacities must be at least 1.
  int limit = fieldChars < dstChars ? fieldChars : dstChars;
  int n = 0;
  while (n < limit - 1 && field[n] != 0) {
    dst[n] = field[n];
    ++n;
  }
  dst[n] = 0;
}

void ExpandInto(const MeterStateRecord& rec, WCHAR* text, const WCHAR* stored) {
  WCHAR work[kItemTextChars];
  CopyField(work, kItemTextChars, stored, kTemplateChars);
  ExpandTemplate(rec, work);
  CopyField(text, kItemTextChars, work, kItemTextChars);
}

double Megabytes(int32_t kilobytes) { return double(kilobytes) * (1.0 / 1024); }

// A period's cost counter as unsigned 32-bit plus the session's cost, in units.
double WithSessionCost(const MeterStateRecord& rec, int32_t periodCost) {
  return double(int64_t(uint64_t(uint32_t(periodCost)) + uint64_t(rec.SessionCost))) * 0.01;
}

enum class View { kOfflineDay, kOfflineTraffic, kOnlineCost, kOnlineTraffic };

// What a built-in view's text is made of: the view and the values it
// formats. The text is a function of these alone.
struct ViewValues {
  View view = View::kOfflineDay;
  double number[3] = {};
  int32_t whole[3] = {};
  WCHAR currency[kCurrencyChars] = {};

  bool operator==(const ViewValues& o) const {
    return view == o.view && std::memcmp(number, o.number, sizeof number) == 0 &&
           std::memcmp(whole, o.whole, sizeof whole) == 0 && std::memcmp(currency, o.currency, sizeof currency) == 0;
  }
};

ViewValues ValuesOf(const MeterStateRecord& m, View view) {
  ViewValues v;
  v.view = view;
  switch (view) {
    case View::kOfflineDay: {
      uint32_t dur = uint32_t(m.DayDur);
      v.number[0] = double(m.DayCost) * 0.01;
      v.whole[0] = int(dur / 3600), v.whole[1] = int((dur % 3600) / 60), v.whole[2] = int(dur % 60);
      CopyField(v.currency, kCurrencyChars, m.currency, kCurrencyChars);
      break;
    }
    case View::kOfflineTraffic:
      v.number[0] = Megabytes(m.DayIn), v.number[1] = Megabytes(m.DayOut);
      v.number[2] = Megabytes(int32_t(uint32_t(m.DayIn) + uint32_t(m.DayOut)));
      break;
    case View::kOnlineCost:
      v.number[0] = double(m.SessionCost) * 0.01;
      v.number[1] = WithSessionCost(m, m.DayCost), v.number[2] = WithSessionCost(m, m.MonthCost);
      CopyField(v.currency, kCurrencyChars, m.currency, kCurrencyChars);
      break;
    case View::kOnlineTraffic:
      v.whole[0] = SessionKilobytes(m);
      v.number[0] = Megabytes(DayKilobytes(m)), v.number[1] = Megabytes(MonthKilobytes(m));
      break;
  }
  return v;
}

void Format(const ViewValues& v, WCHAR* text) {
  const double* n = v.number;
  const WCHAR* c = v.currency;
  switch (v.view) {
    case View::kOfflineDay:
      _snwprintf(text, kItemTextChars, u"DAY %.2f %s  (%02dh:%02dm:%02ds) ", n[0], c, v.whole[0], v.whole[1], v.whole[2]);
      break;
    case View::kOfflineTraffic:
      _snwprintf(text, kItemTextChars, u"DAY %.2f mB / %.2f mB (%.2f mB)", n[0], n[1], n[2]);
      break;
    case View::kOnlineCost:
      _snwprintf(text, kItemTextChars, u"%.2f %s DAY %.2f %s  MONTH %.2f %s ", n[0], c, n[1], c, n[2], c);
      break;
    case View::kOnlineTraffic:
      _snwprintf(text, kItemTextChars, u" %dk  DAY %.2fm MONTH %.2fm", v.whole[0], n[0], n[1]);
      break;
  }
}

// The last built-in text made on this thread, with its values: a paint
// whose values are unchanged (every paint while nothing is counted) takes
// it as it stands instead of formatting it again.
struct KeptText {
  bool valid = false;
  ViewValues values;
  WCHAR text[kItemTextChars] = {};
};
// Not inlined, so that the thread's copy is looked up once a paint and not
// at every access to it.
[[gnu::noinline]] KeptText& Kept() {
  thread_local KeptText kept;
  return kept;
}

void BuiltInView(const MeterStateRecord& m, View view, WCHAR* text) {
  ViewValues values = ValuesOf(m, view);
  KeptText& kept = Kept();
  if (!kept.valid || !(kept.values == values)) {
    Format(values, kept.text);
    kept.values = values;
    kept.valid = true;
  }
  CopyField(text, kItemTextChars, kept.text, kItemTextChars);
}

}  // namespace

void ComposeItemText(const MeterStateRecord& m, WCHAR* text) {
  text[0] = 0;
  if (m.StatusMode) {
    CopyField(text, kItemTextChars, m.SessionName, kSessionNameChars);
    return;
  }
  if (!m.Connected && !m.AltView) {
    if (m.custom) ExpandInto(m, text, m.Offline2);
    else BuiltInView(m, View::kOfflineDay, text);
  } else if (!m.Connected) {
    if (m.custom) ExpandInto(m, text, m.Offline1);
    else BuiltInView(m, View::kOfflineTraffic, text);
  } else if (!m.AltView) {
    if (m.custom) ExpandInto(m, text, m.Online2);
    else BuiltInView(m, View::kOnlineCost, text);
  } else {
    if (m.custom) ExpandInto(m, text, m.Online1);
    else BuiltInView(m, View::kOnlineTraffic, text);
  }
}
