// The host and test side of the shell's bubbles: the record the simulated
// device keeps, and the real device's delivery to the desktop. The item never
// includes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ce/types.h"

namespace ce::sim {

struct BubbleCall {
  HWND owner = 0;
  DWORD flags = 0;
  std::u16string title;
  std::u16string text;
  uint64_t atMs = 0;  // the device's milliseconds since boot
};
// The bubbles shown since boot (or the last clear), oldest first; the newest
// 1000 are kept. Both devices record them.
std::vector<BubbleCall> Bubbles();
void ClearBubbles();

}  // namespace ce::sim

namespace ce::device {

// One bubble as the real device delivers it, in UTF-8.
struct DesktopNotice {
  std::string title;
  std::string text;
  bool warning = false;
};
// Delivers one notice; false when it could not. Runs on the delivery thread.
using NoticeSender = std::function<bool(const DesktopNotice&)>;

// The real device delivers bubbles on a thread of its own, one after
// another, so no caller waits for the bus; at most 64 wait, and a bubble
// beyond that is dropped. The default sender is the freedesktop notification
// service of the session bus, through libnotify loaded when first needed;
// with no session bus (neither DBUS_SESSION_BUS_ADDRESS nor
// $XDG_RUNTIME_DIR/bus) or no libnotify it sends nothing. A test may put
// its own sender in place (an empty one restores the default).
void SetNoticeSender(NoticeSender sender);
// True when a session bus is there to send to.
bool SessionBusAvailable();

}  // namespace ce::device
