// The period figures past the item's 32-bit fields: the day, month and
// total kilobytes, seconds and cents are 32-bit and wrap past 2 TiB (or 2^31
// seconds or cents). A wrapped field is read as unsigned, and where the
// history holds more for that period, the history's figure stands; fields
// within range are left exactly as the item has them.
#pragma once

#include <string>

#include "host/figures/figures.h"

namespace figures {

// `root`: the device folder with the history; `periodDate`: the DateCode
// the day counters belong to; `monthStart`: the billing day (the history's
// calendar month stands for the month only when it is 1). `always`: read
// the history even when no field looks wrapped, so a figure past 4 TiB,
// whose field looks whole again, is the history's too (for a one-off
// reader such as `status`; a per-paint caller passes false).
void WidenFromHistory(const std::string& root, int32_t periodDate, int32_t monthStart, Figures* f,
                      bool always = false);

}  // namespace figures
