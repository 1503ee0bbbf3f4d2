// Signal level reader: the radio signal of the phone's cellular line, read
// from the telephony line service and turned into a percentage.
#pragma once

#include <cstdint>

#include "ce/types.h"

// Percent 0..100 of a raw level 0..65535: 0 up to 1309, (raw - 1310) / 630
// from 1310 to 64225, 100 from 64226 on.
int32_t SignalPercent(DWORD raw);

// Reads the level of the first device named "Cellular Line" (any letter case)
// that opens, into *level; every failure leaves *level unchanged. Answers the
// telephony service's result: of the shutdown, or of a failed initialisation.
LONG ReadSignalLevel(int32_t* level);

struct MeterStateRecord;
// Before a paint: reads the level into `SignalLevel` when the signal line is
// shown (`sigline`), unless a session is accounted and `noslon` hides the
// signal during sessions (the line then keeps the last level read).
void RefreshSignalLevel(MeterStateRecord& rec);
