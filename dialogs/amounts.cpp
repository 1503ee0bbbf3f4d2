// Units, conversions and clamps of the dialogs' numbers.
#include "dialogs/amounts.h"

#include "core/meter_state.h"
#include "core/text.h"

namespace {
// First amounts shown in the next larger unit: 9998 stays in bytes, 9999 becomes 9 kB (9999 /
// 1024, truncated).
constexpr int32_t kShowAsKB = 9999;
constexpr int32_t kShowAsMB = 9999999;
constexpr int32_t kDefaultBlock = 1048576;

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

// True when `text`, without leading and trailing blanks, equals `name`
// regardless of the case of ASCII letters.
bool NamesUnit(const WCHAR* text, const WCHAR* name) {
  while (IsBlank(*text)) ++text;
  size_t n = 0;
  while (text[n] != 0) ++n;
  while (n > 0 && IsBlank(text[n - 1])) --n;
  WCHAR trimmed[8] = {};
  // Longer text cannot be a unit name, and at most 7 characters leave the zero-filled last place
  // as terminator for the comparison.
  if (n >= 8) return false;
  for (size_t i = 0; i < n; ++i) trimmed[i] = text[i];
  return SameTextIgnoreCase(trimmed, name);
}
}  // namespace

ShownAmount ShowByteAmount(int32_t bytes) {
  if (bytes < kShowAsKB) return {kUnitB, bytes};
  if (bytes < kShowAsMB) return {kUnitKB, bytes / 1024};
  return {kUnitMB, bytes / 1024 / 1024};
}

uint32_t UnitMultiplier(int selected, const WCHAR* boxText) {
  // The typed text counts only without a selection. Text that names neither kB nor mB leaves
  // `selected` negative, which ends in the multiplier 1.
  if (selected < 0 && boxText != nullptr) {
    if (NamesUnit(boxText, u"kb")) selected = kUnitKB;
    else if (NamesUnit(boxText, u"mb")) selected = kUnitMB;
  }
  if (selected == kUnitKB) return 1024u;
  if (selected == kUnitMB) return 1048576u;
  return 1u;
}

int32_t ByteAmountFrom(int32_t number, uint32_t multiplier) {
  return int32_t(uint32_t(number) * multiplier);
}

int32_t BlockSizeFrom(int32_t number, uint32_t multiplier) {
  int32_t bytes = ByteAmountFrom(number, multiplier);
  // The zero may also come from the wrap: 4096 x 1048576 is 2^32, which is 0 in 32 bits.
  return bytes == 0 ? kDefaultBlock : bytes;
}

ShownAmount ShowLimit(uint32_t limit) {
  // The size of the value alone picks the unit: 5000 is shown as 50 in money, 5242880 as 5 mB.
  if (limit < 1048576u) return {kLimitUnitMoney, int32_t(limit / 100u)};
  return {kLimitUnitMB, int32_t(limit / 1048576u)};
}

uint32_t LimitFrom(int32_t number, int unit) {
  if (unit == kLimitUnitMB) return uint32_t(number) << 20;
  return uint32_t(number) * 100u;
}

ShownAmount ShowHeldLimit(uint32_t limit, uint32_t largeMB) {
  if (limit == kLargeLimitMarker && largeMB != 0) return {kLimitUnitGB, int32_t(largeMB / 1024u)};
  return ShowLimit(limit);
}

void TakeLimit(int32_t number, int unit, uint32_t* limit, uint32_t* largeMB) {
  if (unit != kLimitUnitGB) {
    *limit = LimitFrom(number, unit);
    *largeMB = 0;
    return;
  }
  ShownAmount held = ShowHeldLimit(*limit, *largeMB);
  if (held.unit == kLimitUnitGB && held.number == number) return;  // untouched: stays exact
  uint64_t bytes = number > 0 ? uint64_t(number) << 30 : 0;
  bool large = bytes > 0xFFFFFFFFu;
  *limit = large ? kLargeLimitMarker : uint32_t(bytes);
  *largeMB = large ? uint32_t(number) * 1024u : 0;
}

int32_t ClampFontSize(int32_t size) {
  if (size > kFontSizeMax) return kFontSizeMax;
  if (size < kFontSizeMin) return kFontSizeMin;
  return size;
}
