// Notices of the Today screen host: a line on standard error and, when the
// desktop window shows the screen, a message box of the host over it, so a
// failure is never seen only by someone who watches the terminal.
#pragma once

#include <string>

#include "ce/user.h"

namespace today {

// The Today window's message that shows the notices posted so far.
constexpr UINT kNoticeMessage = WM_USER + 0x40;

// Whether notices are shown as message boxes too (the window is open).
void SetNoticeBoxes(bool boxes);
// UI thread: "norvane-today: TEXT" on standard error (unless it is there
// already) and, in the window, a box with TEXT.
void ShowNotice(const std::string& text, bool printed = false);
// Any thread: a box with TEXT (already on standard error), shown by the UI
// thread as soon as it looks at its messages; nothing when headless.
void PostNoticeBox(const std::string& text);
// UI thread: shows the boxes posted so far (on kNoticeMessage).
void ShowPostedNotices();

}  // namespace today
