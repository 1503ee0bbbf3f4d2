// The command line of norvane-today.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace today {

struct TodayOptions {
  bool headless = false;     // print the item's text line at every paint
  bool simulated = false;    // the simulated device with an empty scripted network
  bool debug = false;        // debug output to standard error
  bool help = false;
  bool version = false;      // --version: print the version and stop
  std::string root;          // device folder; empty: the default
  std::string connection;    // --connection NAME: that connection's folder; empty: none named
  int width = 240;
  int height = 320;
  uint64_t paints = 0;       // stop after this many item paints; 0: run until a signal
  std::string library;       // the item library; empty: the one built with the host
  int zoom = 0;              // window: screen pixels are zoom x zoom window pixels (1 to 8); 0: fit the display
  std::string replay;        // window: a file of timed window events to play (tests)
  bool json = false;         // headless: one status-bar JSON object per paint (--format json)
  bool quiet = false;        // headless, and no line per paint: only the notices (standard error)
  std::string metricsDir;    // write the metrics text file here at every counter save
  std::string mqtt;          // --mqtt mqtt://HOST[:PORT]: publish to that broker; empty: no MQTT
  std::string mqttAuth;      // --mqtt-auth FILE: the broker's user:password; empty: none
};

// Parses argv[1..]. False with a message naming the bad option.
bool ParseTodayOptions(const std::vector<std::string>& args, TodayOptions* options, std::string* error);
// The default device folder: $XDG_DATA_HOME/norvane/device, else
// ~/.local/share/norvane/device; empty without a home folder.
std::string DefaultRoot();
extern const char kTodayUsage[];

}  // namespace today
