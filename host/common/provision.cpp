// Provisioning of the device folder: folders, the Today item key, the first
// watched entry.
#include "host/common/provision.h"

#include <climits>
#include <fstream>
#include <sstream>
#include <vector>

#include "ce/files.h"
#include "ce/registry.h"
#include "core/extension_settings.h"

namespace today {

namespace {

// Size of the "connect" field: the whole field is stored.
constexpr size_t kConnectBytes = kConnectChars * sizeof(WCHAR);

// Always returns false, so a caller can set the message and leave in one statement.
bool Fail(std::string* error, const std::string& what, LONG code) {
  *error = what + " (error " + std::to_string(code) + ")";
  return false;
}

// Asks for the size only, so a value of whatever type or content counts as present.
bool HasValue(HKEY key, const char16_t* name) {
  DWORD size = 0;
  return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
}

bool SetDword(HKEY key, const char16_t* name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

// Writes "DLL" on every run, so the key follows the library path given, but "Enabled" and "Order"
// only when missing, so values already set there survive.
bool WriteItemKey(const ProvisionOptions& options, std::string* error) {
  HKEY key = 0;
  LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kItemKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return Fail(error, "cannot create the Today item key", rc);
  std::u16string dll = options.libraryPath;
  rc = RegSetValueExW(key, u"DLL", 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                      DWORD((dll.size() + 1) * sizeof(char16_t)));
  bool ok = rc == ERROR_SUCCESS;
  if (ok && !HasValue(key, u"Enabled")) ok = SetDword(key, u"Enabled", 1);
  if (ok && !HasValue(key, u"Order")) ok = SetDword(key, u"Order", 0);
  // The values are written when the key closes.
  LONG closed = RegCloseKey(key);
  // A failed close replaces the result only when all went well before, so the first error is the
  // one reported.
  if (ok && closed != ERROR_SUCCESS) {
    ok = false;
    rc = closed;
  }
  // SetDword returns no code, so `rc` is still 0 when "Enabled" or "Order" failed; ERROR_CANTWRITE
  // is reported in that case.
  if (!ok) return Fail(error, "cannot write the Today item key", rc ? rc : LONG(ERROR_CANTWRITE));
  return true;
}

LONG SetConnect(HKEY key, const std::u16string& entry) {
  std::vector<BYTE> field(kConnectBytes, 0);
  size_t units = std::min(entry.size(), kConnectBytes / 2 - 1);  // keep the terminator
  for (size_t i = 0; i < units; ++i) {
    field[2 * i] = BYTE(entry[i] & 0xFF);
    field[2 * i + 1] = BYTE(entry[i] >> 8);
  }
  return RegSetValueExW(key, kConnectValueName, 0, REG_BINARY, field.data(), DWORD(field.size()));
}

// "Selectability" under the item key, as the Settings dialog's save
// writes it for the first settings' "action".
bool WriteSelectability(std::string* error) {
  HKEY key = 0;
  LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kItemKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return Fail(error, "cannot create the Today item key", rc);
  bool ok = SetDword(key, u"Selectability", 2);  // the first "action" is not 0
  LONG closed = RegCloseKey(key);
  if (ok && closed != ERROR_SUCCESS) return Fail(error, "cannot write the Today item key", closed);
  if (!ok) return Fail(error, "cannot write the Today item key", LONG(ERROR_CANTWRITE));
  return true;
}

// A folder no meter has started on yet: its item key names no library.
bool IsFirstStart() {
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kItemKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
  bool first = !HasValue(key, u"DLL");
  RegCloseKey(key);
  return first;
}

// The first settings, each only where the value is missing: what a user
// set before the first start (`norvane config set`) stays.
bool WriteFirstSettings(const std::u16string& entry, std::string* error) {
  HKEY key = 0;
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return Fail(error, "cannot create the settings key", rc);
  bool action = !HasValue(key, u"action");
  if (!entry.empty() && !HasValue(key, kConnectValueName)) rc = SetConnect(key, entry);
  if (rc == ERROR_SUCCESS && action && !SetDword(key, u"action", kFirstAction)) rc = LONG(ERROR_CANTWRITE);
  if (rc == ERROR_SUCCESS && !HasValue(key, kNotifyValue) && !SetDword(key, kNotifyValue, 1))
    rc = LONG(ERROR_CANTWRITE);
  LONG closed = RegCloseKey(key);  // the values are written here
  if (rc == ERROR_SUCCESS) rc = closed;
  if (rc != ERROR_SUCCESS) return Fail(error, "cannot write the first settings", rc);
  return !action || WriteSelectability(error);
}

}  // namespace

bool ProvisionDevice(const ProvisionOptions& options, std::string* error) {
  // The folders may exist already (the device makes them at boot).
  CreateDirectoryW(u"\\windows", nullptr);
  CreateDirectoryW(u"\\My Documents", nullptr);
  bool first = options.firstSettings && IsFirstStart();
  if (!WriteItemKey(options, error)) return false;
  if (first && !WriteFirstSettings(options.firstEntry, error)) return false;
  return true;
}

bool WriteWatchedEntry(const std::u16string& entry, std::string* error) {
  HKEY key = 0;
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return Fail(error, "cannot create the settings key", rc);
  rc = SetConnect(key, entry);
  LONG closed = RegCloseKey(key);  // the value is written here
  if (rc == ERROR_SUCCESS) rc = closed;
  if (rc != ERROR_SUCCESS) return Fail(error, "cannot write the watched entry", rc);
  return true;
}

// Returns the interface of the default route with the lowest metric. A file that cannot be opened
// yields no lines, so the result is empty, as it is without a default route.
std::string DefaultRouteInterface(const std::string& procNetRoute) {
  std::ifstream in(procNetRoute);
  std::string line;
  std::getline(in, line);  // header
  std::string best;
  long bestMetric = LONG_MAX;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string iface, dest, gateway, flags, refcnt, use, metric;
    if (!(fields >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric)) continue;
    // The table gives addresses in hexadecimal; an all-zero destination marks a default route.
    if (dest != "00000000") continue;
    char* end = nullptr;
    long m = std::strtol(metric.c_str(), &end, 10);
    // Skips a metric with no digits or with something after them, such as "10x".
    if (end == metric.c_str() || *end != 0) continue;
    // Strictly less, so the earlier line wins a tie. With wlan0 at 600 and then eth0 at 100, eth0
    // is returned.
    if (m < bestMetric) {
      bestMetric = m;
      best = iface;
    }
  }
  return best;
}

}  // namespace today
