// Reading a leading decimal number out of a control's text.
#include "dialogs/number.h"

namespace {
bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }
}  // namespace

int32_t LeadingNumber(const WCHAR* text, size_t maxChars) {
  if (text == nullptr) return 0;
  size_t i = 0;
  while (i < maxChars && text[i] != 0 && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < maxChars && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // The magnitude is kept in 64 bits and stops growing once it is past what
  // a 32-bit number can hold, so it can never overflow.
  const uint64_t limit = negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
  uint64_t magnitude = 0;
  for (; i < maxChars && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    magnitude = magnitude * 10 + uint64_t(text[i] - u'0');
    if (magnitude > limit) magnitude = limit;
  }
  return negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
}
