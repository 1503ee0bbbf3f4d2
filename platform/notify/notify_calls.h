// The calls of the desktop notice library (libnorvane_notify.so) as the
// platform reaches them: one table, got by name once the library is loaded.
// The library is built against libnotify's headers and links it, so a
// program that never shows a bubble on a desktop never maps libnotify or
// glib, and a machine without libnotify simply cannot load the library.
#pragma once

#include <string>

namespace ce::notify {

struct NotifyCalls {
  // Shows one notification through the session bus's notification service
  // (libnotify's urgency 0 low, 1 normal, 2 critical; a freedesktop icon
  // name). False, with *why when there is one, when it was not shown.
  bool (*show)(const char* title, const char* text, const char* icon, int urgency, std::string* why);
};

// The library's file name, looked for beside the platform library, and the
// name of its one exported symbol: a function that answers its table.
constexpr const char* kNotifyLibrary = "libnorvane_notify.so";
constexpr const char* kNotifyCallsSymbol = "ce_notify_calls";

}  // namespace ce::notify
