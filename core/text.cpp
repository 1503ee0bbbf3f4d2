// Helpers for fixed-size UTF-16 text fields.
#include "core/text.h"

namespace {
WCHAR LowerAscii(WCHAR c) { return (c >= u'A' && c <= u'Z') ? WCHAR(c - u'A' + u'a') : c; }

// Only `text` is folded, so `prefix` must be given in lower case. A text shorter than the prefix
// fails at its own terminator, before anything past it is read.
bool StartsWithIgnoreCase(const WCHAR* text, const char16_t* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (LowerAscii(*text) != *prefix) return false;
  return true;
}
}  // namespace

size_t TextLength(const WCHAR* text, size_t capacity) {
  size_t n = 0;
  while (n < capacity && text[n] != 0) ++n;
  return n;
}

void CopyText(WCHAR* dest, size_t capacity, const WCHAR* source) {
  if (capacity == 0) return;
  size_t n = 0;
  // One place is kept for the terminator: with capacity 4, "abcdef" becomes "abc".
  while (n + 1 < capacity && source[n] != 0) {
    dest[n] = source[n];
    ++n;
  }
  dest[n] = 0;
}

bool SameTextIgnoreCase(const WCHAR* a, const WCHAR* b) {
  for (; *a && *b; ++a, ++b)
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
  // The loop ends at the first terminator, so this holds only when both texts end together: "kb"
  // and "kbs" differ.
  return *a == *b;
}

bool IsHttpUrl(const WCHAR* text) {
  const WCHAR* rest = nullptr;
  if (StartsWithIgnoreCase(text, u"http://")) rest = text + 7;
  else if (StartsWithIgnoreCase(text, u"https://")) rest = text + 8;
  else return false;
  if (*rest == 0 || *rest == u'/') return false;
  for (const WCHAR* p = text; *p; ++p)
    if (*p <= u' ' || *p == 0x7F) return false;
  return true;
}
