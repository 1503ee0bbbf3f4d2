// Where the hosts find the item library by default: beside an installed
// host (the install layout's library folder, relative to the program), else
// the one built with it.
#pragma once

#include <string>

namespace today {

// The installed library when the running program is an installed one and
// the file is there, else the build tree's; empty when neither is known.
std::string DefaultItemLibrary();

}  // namespace today
