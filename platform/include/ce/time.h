// Local time and the millisecond clock: the system's on the real device, the
// virtual timeline on the simulated one.
#pragma once

#include "ce/types.h"

void GetLocalTime(SYSTEMTIME* lpSystemTime);
// Milliseconds since the device started (wraps after 49.7 days).
DWORD GetTickCount();
