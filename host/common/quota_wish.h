// What norvane-today asks of the kernel-side traffic quota after a look:
// the allowance left under the traffic limits the item holds, figured from
// the item's own measures, wanted only while "Disconnect on exceed" is on
// and no limit is reached (a reached limit is the item's hang-up).
#pragma once

#include <cstdint>
#include <string_view>

#include "ce/net_quota.h"

namespace today {

// One period's limit as the item measures it.
struct QuotaLimit {
  uint64_t limit = 0;     // the limit held (cents or bytes); 0: none
  bool money = false;
  int64_t used = 0;       // the item's measure against it (bytes for traffic)
  bool reached = false;
  int64_t closedKB = 0;   // the period's counters (kB in + out) without the running session
};

constexpr int kQuotaPeriods = 3;  // day, month, total

// Fills *wish (reusing its memory) for the watched `interface`.
void FillQuotaWish(std::string_view interface, bool disconnect, const QuotaLimit (&limits)[kQuotaPeriods],
                   ce::net::QuotaWish* wish);

}  // namespace today
