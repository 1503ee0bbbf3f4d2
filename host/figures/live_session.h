// The running session as the network services report it, for a host that
// runs beside the item (norvane-today): whether the watched entry is
// connected and, when it is, its traffic, time and live cost.
#pragma once

#include <string>

#include "host/figures/figures.h"

namespace figures {

// Asks the installed network services for the watched entry (f->interface).
// When it is connected sets f->running and fills f->periods[kSession] from
// its link statistics: the bytes and time the item's poll reads, priced by
// the item's live-cost rule (`api`) with the settings of `rec` for a session
// that started then (the hourly rounding steps the item adds are not known
// here). The session figures of `rec`, the caller's own, are overwritten.
void AddLiveSession(const ItemApi& api, MeterStateRecord& rec, Figures* f);

}  // namespace figures
