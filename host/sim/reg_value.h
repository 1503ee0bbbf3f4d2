// Registry values as a scenario writes and expects them:
//   dword N | text SIZE "s" (UTF-16LE padded with zeros to SIZE bytes,
//   REG_BINARY) | hex BYTES (REG_BINARY) | sz "s" (REG_SZ) | missing
#pragma once

#include <string>

#include "ce/registry.h"
#include "host/sim/command_table.h"

namespace scenario {

struct RegTarget {
  HKEY root = 0;
  std::u16string subkey;
  std::u16string name;
};

struct RegValue {
  bool missing = false;
  DWORD type = REG_NONE;
  std::string bytes;
};

// HIVE\key "name".
bool ReadRegTarget(Args& args, RegTarget* target);
// One value form; `missing` is allowed only when `allowMissing`.
bool ReadRegValue(Args& args, RegValue* value, bool allowMissing);
// The value as the registry holds it; false when it does not exist.
bool QueryRegValue(const RegTarget& target, RegValue* value);
std::string DescribeRegValue(const RegValue& value);

}  // namespace scenario
