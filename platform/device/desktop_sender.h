// The real device's default notice sender: the desktop's notification
// service. Internal to the platform.
#pragma once

#include "ce/notify_host.h"

namespace ce::device::internal {

// Sends one notice to the freedesktop notification service of the session
// bus through libnotify (loaded at the first call). False, sending nothing,
// without a session bus (so that no bus is ever started on the user's
// behalf), without libnotify, or when the service refuses it. Called only
// from the delivery thread, so libnotify is used from one thread at a time.
bool SendToDesktop(const DesktopNotice& notice);

}  // namespace ce::device::internal
