// Where the real device's folder lives by default, and why a folder cannot
// be written: the messages a first run needs when the machine's set-up is
// not what it expects.
#pragma once

#include <string>

namespace today {

// The default device folder, the connection "default"'s (connections.h):
// $XDG_DATA_HOME/norvane/device, else <home>/.local/share/norvane/device.
// False with a reason without a home.
bool DefaultDeviceFolder(std::string* root, std::string* error);
// The user's home folder: $HOME, else the password database's entry for
// this user. False with a reason when neither names one.
bool HomeFolder(std::string* home, std::string* error);
// ", <folder>: <the system's reason>" when a file cannot be made in
// `folder` (or, when it does not exist, in the nearest folder above it
// that does); empty when it can.
std::string WhyNotWritable(const std::string& folder);

}  // namespace today
