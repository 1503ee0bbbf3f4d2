// Small helpers for the item's fixed-size UTF-16 text fields.
#pragma once

#include <cstddef>

#include "ce/types.h"

// Length of a text, reading at most `capacity` characters (a field that
// lacks its terminator counts as full).
size_t TextLength(const WCHAR* text, size_t capacity);
// Copies `source` into `dest` (capacity in characters, terminator included),
// cutting it to fit; `dest` is always terminated when capacity > 0.
void CopyText(WCHAR* dest, size_t capacity, const WCHAR* source);
// Comparison without regard to the case of ASCII letters.
bool SameTextIgnoreCase(const WCHAR* a, const WCHAR* b);
// True for an absolute "http://" or "https://" address with a host part and
// no blanks or control characters.
bool IsHttpUrl(const WCHAR* text);
