// Status views: chooses the line of text by StatusMode, Connected, AltView
// and custom, and formats the four built-in views.
#include "display/views.h"

#include <cstdint>

#include "accounting/limits.h"
#include "ce/format.h"
#include "core/meter_state.h"
#include "display/templates.h"

namespace {

// Copies a fixed text field into dst, bounded by both capacities (terminator
// included), so an unterminated field is never overread.
void CopyField(WCHAR* dst, int dstChars, const WCHAR* field, int fieldChars) {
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

void OfflineDayView(const MeterStateRecord& m, WCHAR* text, const WCHAR* currency) {
  uint32_t dur = uint32_t(m.DayDur);
  _snwprintf(text, kItemTextChars, u"DAY %.2f %s  (%02dh:%02dm:%02ds) ", double(m.DayCost) * 0.01, currency,
             int(dur / 3600), int((dur % 3600) / 60), int(dur % 60));
}

void OfflineTrafficView(const MeterStateRecord& m, WCHAR* text) {
  _snwprintf(text, kItemTextChars, u"DAY %.2f mB / %.2f mB (%.2f mB)", Megabytes(m.DayIn), Megabytes(m.DayOut),
             Megabytes(int32_t(uint32_t(m.DayIn) + uint32_t(m.DayOut))));
}

void OnlineCostView(const MeterStateRecord& m, WCHAR* text, const WCHAR* currency) {
  _snwprintf(text, kItemTextChars, u"%.2f %s DAY %.2f %s  MONTH %.2f %s ", double(m.SessionCost) * 0.01, currency,
             WithSessionCost(m, m.DayCost), currency, WithSessionCost(m, m.MonthCost), currency);
}

void OnlineTrafficView(const MeterStateRecord& rec, WCHAR* text) {
  _snwprintf(text, kItemTextChars, u" %dk  DAY %.2fm MONTH %.2fm", SessionKilobytes(rec), Megabytes(DayKilobytes(rec)),
             Megabytes(MonthKilobytes(rec)));
}

}  // namespace

void ComposeItemText(const MeterStateRecord& m, WCHAR* text) {
  text[0] = 0;
  if (m.StatusMode) {
    CopyField(text, kItemTextChars, m.SessionName, kSessionNameChars);
    return;
  }
  WCHAR currency[kCurrencyChars];
  CopyField(currency, kCurrencyChars, m.currency, kCurrencyChars);
  if (!m.Connected && !m.AltView) {
    if (m.custom) ExpandInto(m, text, m.Offline2);
    else OfflineDayView(m, text, currency);
  } else if (!m.Connected) {
    if (m.custom) ExpandInto(m, text, m.Offline1);
    else OfflineTrafficView(m, text);
  } else if (!m.AltView) {
    if (m.custom) ExpandInto(m, text, m.Online2);
    else OnlineCostView(m, text, currency);
  } else {
    if (m.custom) ExpandInto(m, text, m.Online1);
    else OnlineTrafficView(m, text);
  }
}
