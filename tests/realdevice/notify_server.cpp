// A small freedesktop notification server for tests: it owns
// org.freedesktop.Notifications on the session bus, answers Notify with a
// new id and prints one line per notice ("notify APP|SUMMARY|BODY|URGENCY")
// to standard output, flushed; it also answers the capability and
// information queries and CloseNotification. It prints "ready" once it owns
// the name and ends on SIGTERM or when the bus goes.
#include <dbus/dbus.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

volatile sig_atomic_t g_stop = 0;
const char* const kInterface = "org.freedesktop.Notifications";

// Reads the urgency hint (a byte) from the hints dictionary, 1 when absent.
int UrgencyOf(DBusMessageIter* hints) {
  int urgency = 1;
  DBusMessageIter entry;
  dbus_message_iter_recurse(hints, &entry);
  while (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter kv, variant;
    dbus_message_iter_recurse(&entry, &kv);
    const char* key = nullptr;
    dbus_message_iter_get_basic(&kv, &key);
    dbus_message_iter_next(&kv);
    dbus_message_iter_recurse(&kv, &variant);
    if (key && std::strcmp(key, "urgency") == 0 && dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BYTE) {
      unsigned char b = 0;
      dbus_message_iter_get_basic(&variant, &b);
      urgency = b;
    }
    dbus_message_iter_next(&entry);
  }
  return urgency;
}

DBusMessage* Notify(DBusMessage* msg, dbus_uint32_t* nextId) {
  const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
  dbus_uint32_t replaces = 0;
  DBusError error;
  dbus_error_init(&error);
  if (!dbus_message_get_args(msg, &error, DBUS_TYPE_STRING, &app, DBUS_TYPE_UINT32, &replaces, DBUS_TYPE_STRING, &icon,
                             DBUS_TYPE_STRING, &summary, DBUS_TYPE_STRING, &body, DBUS_TYPE_INVALID)) {
    DBusMessage* reply = dbus_message_new_error(msg, DBUS_ERROR_INVALID_ARGS, error.message);
    dbus_error_free(&error);
    return reply;
  }
  // After the five come the actions (as) and the hints (a{sv}).
  DBusMessageIter it;
  dbus_message_iter_init(msg, &it);
  for (int i = 0; i < 6; ++i) dbus_message_iter_next(&it);
  int urgency = dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY ? UrgencyOf(&it) : 1;
  std::printf("notify %s|%s|%s|%d\n", app, summary, body, urgency);
  std::fflush(stdout);
  DBusMessage* reply = dbus_message_new_method_return(msg);
  dbus_uint32_t id = (*nextId)++;
  dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
  return reply;
}

DBusMessage* Answer(DBusMessage* msg, dbus_uint32_t* nextId) {
  if (dbus_message_is_method_call(msg, kInterface, "Notify")) return Notify(msg, nextId);
  DBusMessage* reply = dbus_message_new_method_return(msg);
  if (dbus_message_is_method_call(msg, kInterface, "GetCapabilities")) {
    const char* caps[] = {"body"};
    const char** p = caps;
    dbus_message_append_args(reply, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &p, 1, DBUS_TYPE_INVALID);
  } else if (dbus_message_is_method_call(msg, kInterface, "GetServerInformation")) {
    const char *name = "test-server", *vendor = "norvane-tests", *version = "1", *protocol = "1.2";
    dbus_message_append_args(reply, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &vendor, DBUS_TYPE_STRING, &version,
                             DBUS_TYPE_STRING, &protocol, DBUS_TYPE_INVALID);
  } else if (!dbus_message_is_method_call(msg, kInterface, "CloseNotification")) {
    dbus_message_unref(reply);
    return dbus_message_new_error(msg, DBUS_ERROR_UNKNOWN_METHOD, "not served here");
  }
  return reply;
}

}  // namespace

int main() {
  signal(SIGTERM, [](int) { g_stop = 1; });
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, &error);
  if (!bus) {
    std::fprintf(stderr, "notify_server: no session bus: %s\n", error.message);
    return 1;
  }
  if (dbus_bus_request_name(bus, kInterface, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
      DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    std::fprintf(stderr, "notify_server: cannot own %s\n", kInterface);
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  dbus_uint32_t nextId = 1;
  while (!g_stop && dbus_connection_read_write(bus, 200)) {
    while (DBusMessage* msg = dbus_connection_pop_message(bus)) {
      if (dbus_message_get_type(msg) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
        DBusMessage* reply = Answer(msg, &nextId);
        dbus_connection_send(bus, reply, nullptr);
        dbus_message_unref(reply);
      }
      dbus_message_unref(msg);
    }
  }
  return 0;
}
