// First-start provisioning of the device folder for the Today screen host:
// the phone's folders, the Today item key that lists the item library, and
// on the real device a first watched entry so that the first run meters
// something real.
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
  // Real device: when no settings key exists, write "connect" = this entry
  // (empty: write nothing).
  std::u16string firstEntry;
};

// Makes "\windows" and "\My Documents", the item key with "DLL" (always),
// "Enabled" 1 and "Order" 0 (only when missing, so the user's choice stays),
// and the first "connect" value when asked. False with a reason when the
// registry refuses a write.
bool ProvisionDevice(const ProvisionOptions& options, std::string* error);

// The interface of the default route in a /proc/net/route table (the route
// with destination 0 and the lowest metric); empty when there is none.
std::string DefaultRouteInterface(const std::string& procNetRoute);

}  // namespace today
