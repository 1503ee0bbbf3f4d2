// The host's checks at start and after a settings reload.
#include "host/common/host_checks.h"

#include "ce/hive_check.h"
#include "host/common/host_notice.h"
#include "host/common/watch_checks.h"

namespace today {
namespace {

bool g_enabled = false;
std::string g_route;

}  // namespace

void EnableHostChecks(const std::string& procNetRoute) {
  g_enabled = true;
  g_route = procNetRoute;
}

void RunStartChecks() {
  if (!g_enabled) return;
  // Read once, so that both notices judge the same facts; an empty notice means there is nothing
  // to tell.
  WatchFacts facts = ReadWatchFacts(g_route);
  for (const std::string& notice : {MissingEntryNotice(facts), CutOffNotice(facts)})
    if (!notice.empty()) ShowNotice(notice);
}

void RunReloadChecks() {
  if (!g_enabled) return;
  // Asked before the start checks, so the user learns of the kept settings first. The start checks
  // follow either way.
  std::string damaged = ce::device::DamagedHives();
  if (!damaged.empty())
    ShowNotice("the settings were not reloaded: " + damaged +
               "the settings read before stay in use, and no change is saved until the file is mended");
  RunStartChecks();
}

}  // namespace today
