// The debug output channel: recorded on the simulated device; on the real
// device written to standard error when the user asked for it.
#pragma once

#include "ce/types.h"

void OutputDebugStringW(LPCWSTR lpOutputString);
