// The real device's delivery of shell bubbles to the desktop: a queue and a
// thread of its own, so no caller waits for the session bus. Internal to the
// platform.
#pragma once

#include "ce/notify_host.h"

namespace ce::device::internal {

// Queues a notice for the delivery thread (started with the first one). At
// most 64 wait; a notice beyond that is dropped.
void PostDesktopNotice(DesktopNotice notice);
// Waits up to 2 s for the queued notices to go, then ends delivery: a sender
// still stuck in the bus is left to finish on its own, with a state of its
// own, so the device's shutdown never hangs on the desktop. The next notice
// starts a new queue.
void StopDesktopNotices();

}  // namespace ce::device::internal
