// The Today screen's soft-key bar: the phone's strip of two soft keys at the
// bottom of the screen, made with the shell's menu bar so that it looks like
// the bars of the dialogs. The Today screen gives its keys no commands, so
// the bar is empty.
#pragma once

#include "ce/types.h"

namespace today {

// Puts an empty soft-key bar under `todayWindow` (owned by it, so it goes
// with it). False when the shell could not make it; the screen works on.
bool CreateSoftKeyBar(HWND todayWindow);

}  // namespace today
