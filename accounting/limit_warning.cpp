// Limit notices: the share of each limit, the bubble texts and the
// once-per-level rule over the record's LimitTold, while "notify" is on.
#include "accounting/limit_warning.h"

#include <string_view>

#include "accounting/limits.h"
#include "ce/notify.h"
#include "core/meter_state.h"

namespace {

constexpr std::u16string_view kPeriodNames[3] = {u"Day", u"Month", u"Total"};
constexpr const WCHAR* kBubbleTitle = u"Norvane";
constexpr size_t kNoticeChars = 32;  // the longest, "Month limit: 99% used", with room

// Painting's measure of a period against its limit's kind.
int64_t PaintMeasure(const MeterStateRecord& rec, uint64_t limit, int32_t cost, int32_t in, int32_t out) {
  return limit < kTrafficLimitMin ? MoneyMeasure(rec, cost) : PaintTrafficMeasure(rec, in, out);
}

// Appends `text` to out[*n..capacity), always leaving out terminated.
void Append(std::u16string_view text, WCHAR* out, size_t capacity, size_t* n) {
  for (char16_t c : text)
    if (*n + 1 < capacity) out[(*n)++] = c;
  out[*n] = 0;
}

// A percentage 0..99 (a negative one as 0) in decimal.
void AppendPercent(int32_t value, WCHAR* out, size_t capacity, size_t* n) {
  uint32_t v = value < 0 ? 0u : uint32_t(value) % 100;
  WCHAR digits[2] = {WCHAR(u'0' + v / 10), WCHAR(u'0' + v % 10)};
  Append(v < 10 ? std::u16string_view(digits + 1, 1) : std::u16string_view(digits, 2), out, capacity, n);
}

void Tell(HWND window, const WCHAR* text, DWORD flags) {
  SHBUBBLEINFO bubble{sizeof(SHBUBBLEINFO), window, flags, kBubbleTitle, text};
  SHShowBubble(&bubble);  // a bubble that cannot be shown is not retried
}

// One period: tells what its level newly reached and keeps LimitTold in step.
void NotifyPeriod(MeterStateRecord& rec, HWND window, int period, int64_t measure, uint64_t limit) {
  uint8_t& told = rec.LimitTold[period];
  WCHAR text[kNoticeChars];
  switch (LimitShareLevel(measure, limit, rec.warnat)) {
    case ShareLevel::Below:
      told = 0;
      break;
    case ShareLevel::Warning:
      told &= uint8_t(~kToldReached);
      if (told & kToldWarning) break;
      WarningText(period, UsedPercent(measure, limit), text, kNoticeChars);
      Tell(window, text, SHBF_ICONINFORMATION);
      told |= kToldWarning;
      break;
    case ShareLevel::Reached:
      if (told & kToldReached) break;
      // Reaching the limit says all the warning would: a share that jumps
      // past both at once is told once.
      ReachedText(period, text, kNoticeChars);
      Tell(window, text, SHBF_ICONWARNING);
      told |= kToldReached | kToldWarning;
      break;
  }
}

}  // namespace

int32_t UsedPercent(int64_t measure, uint64_t limit) {
  if (limit == 0 || measure <= 0) return 0;
  // Below the limit (the warning's range) measure x 100 stays far inside 64 bits.
  int64_t percent = uint64_t(measure) >= limit ? 100 : int64_t(uint64_t(measure) * 100 / limit);
  return int32_t(percent > 99 ? 99 : percent);
}

ShareLevel LimitShareLevel(int64_t measure, uint64_t limit, int32_t warnAt) {
  if (limit == 0 || measure < 0) return ShareLevel::Below;
  if (IsMeasureAtLimit(measure, limit)) return ShareLevel::Reached;
  if (warnAt <= 0) return ShareLevel::Below;
  // measure x 100 >= warnAt x limit, without the product of a huge measure.
  uint64_t threshold = (uint64_t(warnAt) * limit + 99) / 100;
  return uint64_t(measure) >= threshold ? ShareLevel::Warning : ShareLevel::Below;
}

void WarningText(int period, int32_t percent, WCHAR* out, size_t capacity) {
  size_t n = 0;
  Append(kPeriodNames[period], out, capacity, &n);
  Append(u" limit: ", out, capacity, &n);
  AppendPercent(percent, out, capacity, &n);
  Append(u"% used", out, capacity, &n);
}

void ReachedText(int period, WCHAR* out, size_t capacity) {
  size_t n = 0;
  Append(kPeriodNames[period], out, capacity, &n);
  Append(u" limit reached", out, capacity, &n);
}

void NotifyLimitShares(MeterStateRecord& m, HWND window) {
  if (!m.notify) return;  // what was told stays as it was
  const uint64_t day = DayHeldLimit(m), month = MonthHeldLimit(m), total = TotalHeldLimit(m);
  NotifyPeriod(m, window, 0, PaintMeasure(m, day, m.DayCost, m.DayIn, m.DayOut), day);
  NotifyPeriod(m, window, 1, PaintMeasure(m, month, m.MonthCost, m.MonthIn, m.MonthOut), month);
  NotifyPeriod(m, window, 2, PaintMeasure(m, total, m.TotalCost, m.TotalIn, m.TotalOut), total);
}
