// libmosquitto loaded when norvane-today first speaks MQTT (--mqtt), not at
// every start: the library brings OpenSSL's libssl and libcrypto, whose
// thousands of relocations a start without --mqtt would otherwise pay. The
// calls the feed makes are defined here and forward to the loaded library;
// without it they answer MOSQ_ERR_NOT_SUPPORTED (mosquitto_new: null).
#include <dlfcn.h>
#include <mosquitto.h>

#include <mutex>

namespace {

// One entry per call the feed makes, by its name after "mosquitto_"
// (mosquitto_new, whose name is a keyword, is `create`, apart).
#define NORVANE_MOSQUITTO_CALLS(X)                           \
  X(lib_init) X(lib_cleanup) X(strerror) X(connack_string)   \
  X(destroy) X(will_set) X(username_pw_set)           \
  X(reconnect_delay_set) X(int_option) X(connect_async)      \
  X(disconnect) X(publish) X(loop_start) X(loop_stop)        \
  X(connect_callback_set) X(disconnect_callback_set)         \
  X(publish_callback_set)

struct Calls {
#define NORVANE_FIELD(name) decltype(&::mosquitto_##name) name = nullptr;
  NORVANE_MOSQUITTO_CALLS(NORVANE_FIELD)
#undef NORVANE_FIELD
  decltype(&::mosquitto_new) create = nullptr;
};

// The library's calls, or null when it cannot be loaded whole.
const Calls* Library() {
  static const Calls* calls = [] () -> const Calls* {
    static Calls loaded;
    void* library = dlopen("libmosquitto.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    bool whole = true;
#define NORVANE_TAKE(name)                                                                      \
  loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(library, "mosquitto_" #name)); \
  whole = whole && loaded.name != nullptr;
    NORVANE_MOSQUITTO_CALLS(NORVANE_TAKE)
#undef NORVANE_TAKE
    loaded.create = reinterpret_cast<decltype(loaded.create)>(dlsym(library, "mosquitto_new"));
    whole = whole && loaded.create != nullptr;
    return whole ? &loaded : nullptr;
  }();
  return calls;
}

}  // namespace

extern "C" {

int mosquitto_lib_init(void) { return Library() ? Library()->lib_init() : MOSQ_ERR_NOT_SUPPORTED; }
int mosquitto_lib_cleanup(void) { return Library() ? Library()->lib_cleanup() : MOSQ_ERR_SUCCESS; }
const char* mosquitto_strerror(int error) {
  return Library() ? Library()->strerror(error) : "libmosquitto (libmosquitto.so.1) cannot be loaded";
}
const char* mosquitto_connack_string(int code) {
  return Library() ? Library()->connack_string(code) : "libmosquitto (libmosquitto.so.1) cannot be loaded";
}
struct mosquitto* mosquitto_new(const char* id, bool cleanSession, void* obj) {
  return Library() ? Library()->create(id, cleanSession, obj) : nullptr;
}
void mosquitto_destroy(struct mosquitto* mosq) {
  if (Library()) Library()->destroy(mosq);
}
int mosquitto_will_set(struct mosquitto* mosq, const char* topic, int length, const void* payload, int qos,
                       bool retain) {
  return Library() ? Library()->will_set(mosq, topic, length, payload, qos, retain) : MOSQ_ERR_NOT_SUPPORTED;
}
int mosquitto_username_pw_set(struct mosquitto* mosq, const char* user, const char* password) {
  return Library() ? Library()->username_pw_set(mosq, user, password) : MOSQ_ERR_NOT_SUPPORTED;
}
int mosquitto_reconnect_delay_set(struct mosquitto* mosq, unsigned int delay, unsigned int most, bool backoff) {
  return Library() ? Library()->reconnect_delay_set(mosq, delay, most, backoff) : MOSQ_ERR_NOT_SUPPORTED;
}
int mosquitto_int_option(struct mosquitto* mosq, enum mosq_opt_t option, int value) {
  return Library() ? Library()->int_option(mosq, option, value) : MOSQ_ERR_NOT_SUPPORTED;
}
int mosquitto_connect_async(struct mosquitto* mosq, const char* host, int port, int keepalive) {
  return Library() ? Library()->connect_async(mosq, host, port, keepalive) : MOSQ_ERR_NOT_SUPPORTED;
}
int mosquitto_disconnect(struct mosquitto* mosq) {
  return Library() ? Library()->disconnect(mosq) : MOSQ_ERR_NOT_SUPPORTED;
}
int mosquitto_publish(struct mosquitto* mosq, int* mid, const char* topic, int length, const void* payload, int qos,
                      bool retain) {
  return Library() ? Library()->publish(mosq, mid, topic, length, payload, qos, retain) : MOSQ_ERR_NOT_SUPPORTED;
}
int mosquitto_loop_start(struct mosquitto* mosq) {
  return Library() ? Library()->loop_start(mosq) : MOSQ_ERR_NOT_SUPPORTED;
}
int mosquitto_loop_stop(struct mosquitto* mosq, bool force) {
  return Library() ? Library()->loop_stop(mosq, force) : MOSQ_ERR_NOT_SUPPORTED;
}
void mosquitto_connect_callback_set(struct mosquitto* mosq, void (*on)(struct mosquitto*, void*, int)) {
  if (Library()) Library()->connect_callback_set(mosq, on);
}
void mosquitto_disconnect_callback_set(struct mosquitto* mosq, void (*on)(struct mosquitto*, void*, int)) {
  if (Library()) Library()->disconnect_callback_set(mosq, on);
}
void mosquitto_publish_callback_set(struct mosquitto* mosq, void (*on)(struct mosquitto*, void*, int)) {
  if (Library()) Library()->publish_callback_set(mosq, on);
}

}  // extern "C"
