// What the kernel services need of the booted device, and the hooks that
// Boot and Shutdown run in them. Internal to the platform.
#pragma once

#include <string>
#include <string_view>

#include "ce/device.h"

namespace ce::device::internal {

// The open device folder, or -1 when the device is not booted.
int RootFd();
bool DebugToStderr();
// Turns a phone path into a relative host path of "/"-separated UTF-8
// components ("windows/nv.need"; "" for the root). False for a path that
// would leave the device folder or cannot name a host file.
bool ResolvePhonePath(std::u16string_view phonePath, std::string* rel);
// Splits a relative host path into its folder and its last component.
void SplitLast(const std::string& rel, std::string* folder, std::string* name);

}  // namespace ce::device::internal

namespace ce::kernel {

// Registry: loads every hive of the device folder (false with a message
// naming the file and line); unloading forgets them.
bool LoadRegistry(std::string* error);
void UnloadRegistry();
// Clock: restarts the millisecond counter; the simulated device starts at a
// fixed date.
void ResetClock(ce::device::Kind kind);
// Simulation records (message boxes, debug output, answers): emptied.
void ResetMessageBoxes();
void ResetDebugOutput();
void ResetRegistryFaults();

}  // namespace ce::kernel
