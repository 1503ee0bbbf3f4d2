// The watched entry follows the default route while the user has chosen
// none: with "connect" empty or missing, the meter watches the interface of
// the default route, and moves with the route while "connect" still holds
// the interface it chose (recorded beside the settings). A "connect" the
// user set is never changed.
#pragma once

#include <string>

namespace today {

enum class MarkerAction { Keep, Write, Remove };

// What following the route does now, from the "connect" value, the
// interface the meter chose last ("" none) and the default route's
// interface ("" none).
struct RouteStep {
  std::u16string watch;  // the entry to write as "connect"; empty: none
  MarkerAction marker = MarkerAction::Keep;
  std::string notice;    // told once, when the watched entry changes
};
RouteStep NextRouteStep(const std::u16string& connect, const std::string& chosen, const std::string& route);

// How this look comes: at a later look, or at a start where the watched
// entry was empty before provisioning (which may have chosen the route's
// interface): Quiet for a folder without settings, Told for one whose
// settings were made without an entry (`norvane config set`).
enum class RouteStart { Later, Quiet, Told };

// Reads "connect", the record of the chosen interface at `chosenPath` and
// the route table at `procNetRoute`, and applies the step: writes
// "connect" and the record. An entry provisioning chose is recorded as the
// meter's choice. Answers the notice when the watched entry changed (then
// the item must reload its settings), else "". *following (when given)
// says whether the meter still follows the route: false once the user has
// chosen an entry, which only a settings change can undo.
std::string FollowDefaultRoute(const std::string& procNetRoute, const std::string& chosenPath,
                               RouteStart start = RouteStart::Later, bool* following = nullptr);

}  // namespace today
