// The desktop notice library: libnotify as its headers declare it, named to
// the service once, with this program's name. Only the platform's delivery
// thread calls it, so libnotify is used from one thread at a time.
#include <errno.h>
#include <libnotify/notify.h>

#include "notify/notify_calls.h"

namespace {

bool Show(const char* title, const char* text, const char* icon, int urgency, std::string* why) {
  static const bool ready = notify_init(program_invocation_short_name) != FALSE;
  if (!ready) {
    *why = "the notification library could not start";
    return false;
  }
  NotifyNotification* n = notify_notification_new(title, text, icon);
  if (!n) return false;
  notify_notification_set_urgency(n, static_cast<NotifyUrgency>(urgency));
  GError* error = nullptr;
  bool shown = notify_notification_show(n, &error) != FALSE;
  if (error) {
    *why = error->message;
    g_error_free(error);
  }
  g_object_unref(G_OBJECT(n));
  return shown;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const ce::notify::NotifyCalls* ce_notify_calls() {
  static const ce::notify::NotifyCalls calls = {Show};
  return &calls;
}
