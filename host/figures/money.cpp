// Money as the figures print it, in a file of its own: the program's quick
// history answers use it without the rest of the figures (and the platform
// they read the folder through).
#include <cstdio>

#include "host/figures/figures.h"

namespace figures {

std::string FormatMoney(int64_t cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(cents) * 0.01);
  return text;
}

}  // namespace figures
