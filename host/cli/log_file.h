// Finding and reading the session log of a device folder: the path the
// settings name ("logpath"), mapped beneath the folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/cli/log_reader.h"

namespace cli {

// The largest log read: some million sessions, far more than a meter logs.
inline constexpr size_t kMaxLogBytes = size_t(256) << 20;

// Reads the log that `root`'s settings name. False with a reason when no
// log path is set, the path leaves the folder, or the file cannot be read;
// a log path whose file does not exist yet reads as an empty log. What is
// not a regular file, or is over kMaxLogBytes, is refused with a reason.
// With `dayLimit`, also gives the day limit of the same settings (the limit
// held: a large one in bytes).
bool ReadSessionLog(const std::string& root, LogContents* log, std::string* error, uint64_t* dayLimit = nullptr);

}  // namespace cli
