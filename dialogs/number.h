// The one way the dialogs read a number out of a control's text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ce/types.h"

// The number that `text` begins with: optional blanks (space, tab, CR, LF,
// VT, FF), an optional sign, then decimal digits; 0 when no digit follows.
// At most `maxChars` characters are looked at, so a control's value is read
// only from the characters it accepts. A value beyond 32 bits saturates at
// INT32_MAX or INT32_MIN, as the C library's strtol does for its long, so a
// run of digits never wraps into a number of the other sign. A null text
// reads as 0.
int32_t LeadingNumber(const WCHAR* text, size_t maxChars = SIZE_MAX);
