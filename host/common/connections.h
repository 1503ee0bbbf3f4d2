// Connections: each metered link has a device folder of its own (settings,
// tariff, billing day, limits, counters, log, history) under the data
// folder, named after the connection. The connection "default" is the one
// folder of the meter's first releases, "device", where it stays: its
// figures never move, and older programs still find it.
#pragma once

#include <string>
#include <vector>

namespace today {

inline constexpr const char* kDefaultConnection = "default";
// The folder of the connection "default" (the single folder of old).
inline constexpr const char* kDefaultConnectionFolder = "device";

// The data folder: $XDG_DATA_HOME/norvane (an absolute XDG_DATA_HOME), else
// <home>/.local/share/norvane. False with a reason without a home.
bool DataFolder(std::string* folder, std::string* error);

// True for a name a connection may take: 1 to 32 letters, digits, '-' and
// '_', beginning with a letter or digit (so it is a file name, a systemd
// instance name and a label value as it stands), and not the default
// connection's folder name. Otherwise false with the reason.
bool ValidConnectionName(const std::string& name, std::string* error);

// The device folder of connection `name` (a valid name) in `data`.
std::string ConnectionFolder(const std::string& data, const std::string& name);
// The connection a device folder stands for: its last component, "default"
// for the default connection's folder.
std::string ConnectionNameOf(const std::string& folder);

// The connections in `data`, sorted by name with "default" first: every
// folder with a valid name that is a device folder (it has its registry or
// windows folder). Empty when `data` does not exist.
std::vector<std::string> ListConnections(const std::string& data);

}  // namespace today
