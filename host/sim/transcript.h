// The runner's transcript: one line per item paint, stamped with the
// device's local time, so the same script always prints the same lines.
#pragma once

#include "host/common/today_screen.h"
#include "host/sim/runner.h"

namespace scenario {

// "[2008-02-03 09:05:02.000] paint: <text>"
void PrintPaint(Runner& runner, const today::ItemPaint& paint);

}  // namespace scenario
