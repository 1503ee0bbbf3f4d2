// Whether a session is being accounted on the device folder right now: a
// norvane-today runs on it and the watched interface is up and running (the
// Linux network services' rule for an active connection).
#pragma once

#include <string>

namespace cli {

bool SessionRunning(const std::string& root, const std::string& interface);

}  // namespace cli
