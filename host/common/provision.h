// First-start provisioning of the device folder for the Today screen host:
// the phone's folders, the Today item key that lists the item library, and
// on the real device first settings: a watched entry so that the first run
// meters something real, a selectable item whose action key changes the
// view, and limit notices on.
#pragma once

#include <string>

#include "core/meter_state.h"  // kConnectChars
#include "core/settings.h"     // the item's keys and the "connect" value

namespace today {

// The Today item key under HKEY_LOCAL_MACHINE, and the item's settings key
// under HKEY_CURRENT_USER, as the item names them.
inline constexpr const char16_t* kItemKey = ::kTodayItemKey;
inline constexpr const char16_t* kSettingsKey = ::kSettingsKey;

struct ProvisionOptions {
  std::u16string libraryPath;  // written as "DLL" (REG_SZ) at every start
  // Real device: at the folder's first start (its item key has no "DLL"
  // yet), the first settings, each where it is missing: "action" 3 (change
  // view, with "Selectability" 2 as the Settings dialog writes it),
  // "notify" 1 and "connect" = firstEntry unless that is empty. The
  // simulated device keeps the phone's defaults.
  bool firstSettings = false;
  std::u16string firstEntry;
};

// The first settings' "action": the action key changes the view.
constexpr DWORD kFirstAction = 3;

// Makes "\windows" and "\My Documents", the item key with "DLL" (always),
// "Enabled" 1 and "Order" 0 (only when missing, so the user's choice stays),
// and the first settings when asked. False with a reason when the registry
// refuses a write.
bool ProvisionDevice(const ProvisionOptions& options, std::string* error);

// Writes "connect" = entry (the whole field), making the settings key when
// it is missing. False with a reason when the registry refuses.
bool WriteWatchedEntry(const std::u16string& entry, std::string* error);

// The interface of the default route in a /proc/net/route table (the route
// with destination 0 and the lowest metric); empty when there is none.
std::string DefaultRouteInterface(const std::string& procNetRoute);

}  // namespace today
