// The settings key, read one value at a time from a folder's hive through
// the platform's read-only reader, or read and written through the booted
// device's registry (each change saved whole when its key closes).
#pragma once

#include <string>

#include "ce/folder_reader.h"
#include "ce/registry.h"
#include "host/cli/setting_values.h"

namespace cli {

// Opens `root` for reading and loads its settings hive; false with a
// reason (no folder, a damaged hive or one that cannot be read).
bool OpenSettings(const std::string& root, ce::reader::FolderReader* folder, std::string* error);
// The stored value of `name` under the settings key of the folder's loaded
// hive; false when not set.
bool ReadStored(const ce::reader::FolderReader& folder, const char* name, StoredValue* out);
// The same in the booted device's registry.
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
