// A look at the registry's files as they stand, for hosts: a hive edited by
// hand into something that does not parse is kept out of use by the
// registry (reads go on from memory, writes are refused), and a host tells
// the user so.
#pragma once

#include <string>

namespace ce::device {

// One line per hive file under <root>/registry that exists and does not
// parse: "<path>: line N: why". Empty when every file is sound.
std::string DamagedHives();

}  // namespace ce::device
