// The real device's screen window, from the window library the platform
// loads when a window is first asked for. Internal to the platform.
#pragma once

#include <string>

#include "ce/sdl_screen.h"

namespace ce::device::internal {

// Loads the window library if need be and opens its screen window; false
// with a reason when the library cannot be loaded or the window opened.
bool OpenWindowLibraryScreen(const ce::sdl::ScreenOptions& options, std::string* error);

}  // namespace ce::device::internal
