// Where a library the program loads is: installed, at a path relative to
// the program's own folder; else where the build made it.
#pragma once

#include <string>

namespace cli {

// `installed` (relative to the folder of /proc/self/exe) when it can be
// read there, else `built`.
std::string LibraryPath(const std::string& installed, const std::string& built);

}  // namespace cli
