// When the Today screen host on the real device tells the user what would
// otherwise go unseen: at start and after each settings reload (SIGHUP),
// the watched entry's notices; after a reload also a hive edited by hand
// into something that does not parse, since the reload then keeps the old
// settings.
#pragma once

#include <string>

namespace today {

// Turns the checks on (real device), with the route table to read.
void EnableHostChecks(const std::string& procNetRoute = "/proc/net/route");
// UI thread. Nothing until enabled.
void RunStartChecks();
void RunReloadChecks();

}  // namespace today
