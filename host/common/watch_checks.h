// What the host tells the user about the watched entry on the real device:
// that it does not exist (the meter would only ever show it offline), and
// that "Disconnect on exceed" on the interface of the default route cuts
// the machine off the network once a limit is reached.
#pragma once

#include <string>
#include <vector>

namespace today {

struct WatchFacts {
  std::u16string watched;              // the "connect" value; empty: none
  std::vector<std::u16string> entries; // the phonebook's entries, as listed
  bool disconnectOnExceed = false;     // "Disconnect" is on
  std::string defaultRoute;            // the default route's interface; empty: none
  bool watchedIsLoopback = false;      // the watched name is a loopback interface here
};

// The notice for a watched entry that is not among the entries (compared
// within the 20 characters an entry name holds); empty when it is there or
// nothing is watched. A loopback interface exists but is never an entry
// (its traffic never leaves the machine), and is named as such.
std::string MissingEntryNotice(const WatchFacts& facts);
// The warning for "Disconnect on exceed" on the default route's interface;
// empty otherwise.
std::string CutOffNotice(const WatchFacts& facts);

// The "connect" value; empty when it or the settings key is missing.
std::u16string ReadWatchedEntry();

// Reads the facts: the settings key, the device's phonebook and the route
// table at `procNetRoute`.
WatchFacts ReadWatchFacts(const std::string& procNetRoute);
// True when `<sysfsNet>/NAME/flags` holds the loopback flag.
bool IsLoopbackInterface(const std::string& sysfsNet, const std::string& name);

}  // namespace today
