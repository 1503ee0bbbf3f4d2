// Following the default route while no entry is chosen.
#include "host/common/route_follow.h"

#include <cstdio>
#include <fstream>

#include "host/common/provision.h"
#include "host/common/text_line.h"
#include "host/common/watch_checks.h"

namespace today {

namespace {

std::string ReadChosen(const std::string& path) {
  std::ifstream in(path);
  std::string name;
  std::getline(in, name);
  return name;
}

// The record is replaced whole through a temporary, so a reader sees the
// old name or the new one.
bool WriteChosen(const std::string& path, const std::string& name) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << name << "\n";
    if (!out.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

RouteStep NextRouteStep(const std::u16string& connect, const std::string& chosen, const std::string& route) {
  RouteStep step;
  std::u16string chosenEntry(chosen.begin(), chosen.end());
  bool following = connect.empty() || (!chosen.empty() && connect == chosenEntry);
  if (!following) {
    // The user chose an entry: the record of the meter's choice goes.
    if (!chosen.empty()) step.marker = MarkerAction::Remove;
    return step;
  }
  std::u16string routeEntry(route.begin(), route.end());
  if (route.empty() || connect == routeEntry) {
    if (!route.empty() && chosen != route) step.marker = MarkerAction::Write;
    return step;
  }
  step.watch = routeEntry;
  step.marker = MarkerAction::Write;
  if (connect.empty()) {
    step.notice = "no interface is chosen to watch: watching " + route +
                  ", the interface of the default route, and following the route while none is chosen "
                  "(choose one in Settings, \"Target\")";
  } else {
    step.notice = "the default route moved from " + TextLine(connect) + " to " + route + ": watching " + route;
  }
  return step;
}

std::string FollowDefaultRoute(const std::string& procNetRoute, const std::string& chosenPath, RouteStart start,
                               bool* following) {
  std::u16string connect = ReadWatchedEntry();
  std::string chosen = ReadChosen(chosenPath);
  std::string told;
  if (start != RouteStart::Later && !connect.empty()) {
    // Provisioning has just chosen the route's interface.
    chosen = TextLine(connect);
    WriteChosen(chosenPath, chosen);
    if (start == RouteStart::Told) told = NextRouteStep(u"", "", chosen).notice;
  }
  if (following) *following = connect.empty() || (!chosen.empty() && connect == std::u16string(chosen.begin(), chosen.end()));
  std::string route = DefaultRouteInterface(procNetRoute);
  RouteStep step = NextRouteStep(connect, chosen, route);
  std::string error;
  if (!step.watch.empty() && !WriteWatchedEntry(step.watch, &error)) return "cannot watch the default route: " + error;
  if (step.marker == MarkerAction::Remove) std::remove(chosenPath.c_str());
  if (step.marker == MarkerAction::Write) WriteChosen(chosenPath, route);
  if (start == RouteStart::Quiet) return {};
  return step.notice.empty() ? told : step.notice;
}

}  // namespace today
