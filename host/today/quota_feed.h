// norvane-today's side of the kernel-side traffic quota (ce/net_quota.h):
// after each paint it asks the quota for the allowance the loaded item's
// limits leave, hangs the link up when the kernel has spent it, and removes
// the table at the end.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ce::net {
class Services;
}

namespace today {

// The quota of `connection`'s table on the Linux backend `backend`;
// `lookNow` (any thread) has the meter look at once when the kernel has
// spent the quota.
void StartQuota(std::shared_ptr<ce::net::Services> backend, const std::string& connection,
                std::function<void()> lookNow);
// After each paint of the item (nothing before StartQuota).
void KeepQuota();
// Removes the table.
void EndQuota();

}  // namespace today
