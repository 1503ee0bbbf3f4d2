// Where the platform's plugins (the window and the desktop notice
// libraries) are looked for. Internal to the platform.
#pragma once

#include <string>

namespace ce::device::internal {

// `file` beside the file that holds the platform (libnorvane_platform.so,
// or the program it is linked into); `file` alone (the loader's search
// path, which holds the run path of a program the platform is linked
// into) when that cannot be told or nothing of that name is there.
std::string PluginPath(const char* file);

}  // namespace ce::device::internal
