// The host and test side of menus: how many live. The item never includes it.
#pragma once

#include <cstddef>

namespace ce {

// Number of menus made and not yet destroyed (for leak checks).
size_t LiveMenuCount();

}  // namespace ce
