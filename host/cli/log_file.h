// Finding and reading the session log of a device folder: the path the
// settings name ("logpath"), mapped beneath the folder.
#pragma once

#include <string>

#include "host/cli/log_reader.h"

namespace cli {

// Reads the log that `root`'s settings name. False with a reason when no
// log path is set, the path leaves the folder, or the file cannot be read;
// a log path whose file does not exist yet reads as an empty log.
bool ReadSessionLog(const std::string& root, LogContents* log, std::string* error);

}  // namespace cli
