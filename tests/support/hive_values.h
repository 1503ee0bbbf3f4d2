// What the registry's hive files hold, for tests that check which values a
// save wrote: their names, types and sizes in the order the file keeps them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Host paths of the two hives below a device folder (SimDevice::Host).
inline constexpr const char* kUserHive = "registry/HKEY_CURRENT_USER.reg";
inline constexpr const char* kMachineHive = "registry/HKEY_LOCAL_MACHINE.reg";

// Section names of the settings key and of the Today item key.
inline const std::string kUserSection = "HKEY_CURRENT_USER\\SOFTWARE\\Norvane";
inline const std::string kTodaySection = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Today\\Items\\Norvane";

// One stored value as the hive file shows it.
struct StoredValue {
  std::string name;
  std::string type;  // "dword" or "hex"
  size_t bytes;
  bool operator==(const StoredValue&) const = default;
};

std::ostream& operator<<(std::ostream& os, const StoredValue& v);

// The values of one section of a hive file, in the file's order (hex data
// continued over several lines is joined first). Empty when the section is
// missing.
std::vector<StoredValue> ValuesInFile(const std::string& file, const std::string& section);
