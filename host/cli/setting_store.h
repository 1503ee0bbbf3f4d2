// The settings key of the booted device, read and written one value at a
// time through the platform's registry (each change saved whole when its
// key closes).
#pragma once

#include <string>

#include "ce/registry.h"
#include "host/cli/setting_values.h"

namespace cli {

// The stored value of `name` under the settings key; false when not set.
bool ReadStored(const char* name, StoredValue* out);
// Writes `v` as `name` under `path` of `root`: ERROR_SUCCESS once the hive
// file took it, else the registry's error.
LONG WriteValue(HKEY root, const WCHAR* path, const char* name, const StoredValue& v);
// Removes `name` from the settings key: ERROR_SUCCESS once the hive file
// took it, ERROR_FILE_NOT_FOUND when it was not set, else the error.
LONG DeleteStored(const char* name);
// Why a registry write failed, in words.
std::string WriteError(LONG rc);

}  // namespace cli
