// The kernel-side quota's wish from the item's limits.
#include "host/common/quota_wish.h"

#include <algorithm>

namespace today {

void FillQuotaWish(std::string_view interface, bool disconnect, const QuotaLimit (&limits)[kQuotaPeriods],
                   ce::net::QuotaWish* wish) {
  wish->interface.assign(interface);
  wish->basis.assign(2 * kQuotaPeriods, 0);
  wish->wanted = false;
  wish->allowance = 0;
  bool traffic = false, reached = false;
  uint64_t least = UINT64_MAX;
  for (int p = 0; p < kQuotaPeriods; ++p) {
    const QuotaLimit& l = limits[p];
    if (l.limit == 0) continue;
    reached = reached || l.reached;
    if (l.money) continue;
    traffic = true;
    uint64_t used = l.used > 0 ? uint64_t(l.used) : 0;
    least = std::min(least, used >= l.limit ? 0 : l.limit - used);
    wish->basis[2 * p] = l.limit;
    wish->basis[2 * p + 1] = uint64_t(l.closedKB);
  }
  if (!disconnect || interface.empty() || !traffic || reached || least == 0) return;
  wish->wanted = true;
  wish->allowance = least;
}

}  // namespace today
