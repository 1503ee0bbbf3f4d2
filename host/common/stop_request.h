// A stop asked for at any moment, from any thread (a signal watcher, the
// paint limit): before the Today window exists it is remembered, and the
// window is closed as soon as it is there; after, the window is closed at
// once. The window's close ends the message loop and the item is unloaded
// in order. However often a stop is asked for, one close is posted.
#pragma once

#include "ce/types.h"

namespace today {

void RequestStop();
bool StopRequested();
// From the user-interface thread once `window` exists (0 to disarm): a stop
// asked for earlier closes it now.
void ArmStop(HWND window);

}  // namespace today
