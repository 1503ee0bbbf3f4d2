// Reading single settings of a folder, and reading and writing them on the
// booted device.
#include "host/cli/setting_store.h"

#include <cstring>

#include "core/settings.h"

namespace cli {
namespace {

std::u16string Wide(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

}  // namespace

bool OpenSettings(const std::string& root, ce::reader::FolderReader* folder, std::string* error) {
  return folder->Open(root, error) && folder->LoadHive(HKEY_CURRENT_USER, error);
}

bool ReadStored(const ce::reader::FolderReader& folder, const char* name, StoredValue* out) {
  std::u16string wide = Wide(name);
  DWORD type = 0, size = 0;
  if (folder.QueryValue(HKEY_CURRENT_USER, kSettingsKey, wide, nullptr, &size) != ERROR_SUCCESS) return false;
  out->bytes.assign(size, 0);
  if (folder.QueryValue(HKEY_CURRENT_USER, kSettingsKey, wide, out->bytes.data(), &size, &type) != ERROR_SUCCESS)
    return false;
  out->type = type;
  return true;
}

bool ReadStored(const char* name, StoredValue* out) {
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  std::u16string wide = Wide(name);
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExW(key, wide.c_str(), nullptr, &type, nullptr, &size);
  if (rc == ERROR_SUCCESS) {
    out->bytes.assign(size, 0);
    rc = RegQueryValueExW(key, wide.c_str(), nullptr, &type, out->bytes.data(), &size);
    out->type = type;
  }
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// The change is saved when the key's writing handle closes: its close
// answers whether the hive file took it.
LONG WriteValue(HKEY root, const WCHAR* path, const char* name, const StoredValue& v) {
  HKEY key = 0;
  LONG rc = RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(key, Wide(name).c_str(), 0, v.type, v.bytes.data(), DWORD(v.bytes.size()));
  LONG saved = RegCloseKey(key);
  return rc != ERROR_SUCCESS ? rc : saved;
}

LONG DeleteStored(const char* name) {
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return ERROR_FILE_NOT_FOUND;
  LONG rc = RegDeleteValueW(key, Wide(name).c_str());
  LONG saved = RegCloseKey(key);
  return rc == ERROR_SUCCESS ? saved : rc;
}

std::string WriteError(LONG rc) {
  switch (rc) {
    case ERROR_DISK_FULL: return "no space left on the device";
    case ERROR_ACCESS_DENIED: return "permission denied";
    case ERROR_BADDB: return "the settings file is damaged (mend it first)";
    case ERROR_PATH_NOT_FOUND: return "the registry folder cannot be reached";
    default: return "registry error " + std::to_string(rc);
  }
}

}  // namespace cli
