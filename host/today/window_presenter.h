// Which screen norvane-today shows: the desktop window (SDL2) when there is a
// display and --headless is not given, else none (headless: the item's line
// of text at every paint).
#pragma once

#include <string>

#include "host/today/options.h"

namespace today {

// False with a reason for options that only a window can use (--zoom,
// --replay) together with --headless, or on a device that has no window
// (`noWindow` says why; null when it has one).
bool CheckWindowOptions(const TodayOptions& options, const char* noWindow, std::string* error);
// On the real device: decides and, for the window, opens it on the calling
// thread (the UI thread), before the Today window is made. *windowed tells the outcome.
// False with a reason when a replay is asked for and no window can be had.
bool OpenWindowIfWanted(const TodayOptions& options, bool* windowed, std::string* error);
// Closes the window after the Today screen has been closed (item window
// destroyed, library unloaded). False (reported on standard error) when a
// step of the replay failed. Nothing when headless.
bool CloseWindowIfOpen();

}  // namespace today
