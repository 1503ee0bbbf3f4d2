// The libmosquitto client and its publisher thread.
#include "host/mqtt/client.h"

#include <mosquitto.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/mqtt/payloads.h"
#include "host/mqtt/topics.h"

namespace mqtt {
namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr unsigned kReconnectFirstSeconds = 1;
constexpr unsigned kReconnectLastSeconds = 15;
constexpr int kQos = 1;
constexpr size_t kCurrencyBytes = 32;

// What the meter's thread, the network thread and the publisher share.
struct Shared {
  std::mutex lock;
  std::condition_variable wake;
  char state[kStateBytes] = {};    // the latest state handed, terminated
  size_t stateLength = 0;          // 0: none handed yet
  uint64_t stateSeq = 0;           // counts the states handed
  char currency[kCurrencyBytes] = {};
  bool stop = false;
  bool connected = false;          // between a CONNACK that accepted and the next loss
  uint64_t connectSeq = 0;         // counts the accepted connections
  uint64_t issued = 0;             // publishes sent by the publisher
  uint64_t acknowledged = 0;       // of those, the ones the broker has (or that a loss ended)
};

Shared g_shared;
struct mosquitto* g_client = nullptr;
std::thread g_publisher;
ClientSetup g_setup;
Topics g_topics;
// A loss or a refusal was said: the next connection is told too.
std::atomic<bool> g_told{false};
std::atomic<bool> g_everConnected{false};

void OnConnect(struct mosquitto*, void*, int rc) {
  if (rc != 0) {
    std::fprintf(stderr, "norvane-today: the MQTT broker %s:%d refused the connection: %s\n",
                 g_setup.broker.host.c_str(), g_setup.broker.port, mosquitto_connack_string(rc));
    g_told = true;
    return;
  }
  if (g_told) std::fprintf(stderr, "norvane-today: connected to the MQTT broker %s:%d\n", g_setup.broker.host.c_str(),
                           g_setup.broker.port);
  g_told = false;
  g_everConnected = true;
  {
    std::lock_guard<std::mutex> hold(g_shared.lock);
    g_shared.connected = true;
    ++g_shared.connectSeq;
    g_shared.acknowledged = g_shared.issued;  // what the loss took is sent afresh below
  }
  g_shared.wake.notify_one();
}

void OnDisconnect(struct mosquitto*, void*, int rc) {
  {
    std::lock_guard<std::mutex> hold(g_shared.lock);
    g_shared.connected = false;
  }
  if (rc != 0 && !g_told) {
    std::fprintf(stderr, "norvane-today: %s the MQTT broker %s:%d; %s\n", g_everConnected ? "lost" : "cannot reach",
                 g_setup.broker.host.c_str(), g_setup.broker.port, g_everConnected ? "reconnecting" : "retrying");
    g_told = true;
  }
}

void OnPublish(struct mosquitto*, void*, int) {
  {
    std::lock_guard<std::mutex> hold(g_shared.lock);
    ++g_shared.acknowledged;
  }
  g_shared.wake.notify_one();
}

// One retained publish; counted as issued, or as done at once when it failed.
void Publish(const std::string& topic, const char* payload, size_t length) {
  {
    std::lock_guard<std::mutex> hold(g_shared.lock);
    ++g_shared.issued;
  }
  int rc = mosquitto_publish(g_client, nullptr, topic.c_str(), int(length), payload, kQos, true);
  if (rc != MOSQ_ERR_SUCCESS) {
    std::lock_guard<std::mutex> hold(g_shared.lock);
    ++g_shared.acknowledged;
  }
}

void PublishText(const std::string& topic, const std::string& text) { Publish(topic, text.data(), text.size()); }

// The publisher: wakes for a new connection (availability, discovery and
// the latest state) and for a new state once the last publish is with the
// broker.
void RunPublisher() {
  int rc = mosquitto_connect_async(g_client, g_setup.broker.host.c_str(), g_setup.broker.port, kKeepAliveSeconds);
  if (rc != MOSQ_ERR_SUCCESS) {
    std::fprintf(stderr, "norvane-today: cannot reach the MQTT broker %s:%d yet (%s); retrying\n",
                 g_setup.broker.host.c_str(), g_setup.broker.port,
                 rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc));
    g_told = true;
  }
  uint64_t seenConnect = 0, sentSeq = 0;
  std::string discoveredCurrency;
  bool discovered = false;
  static char state[kStateBytes];  // the publisher's copy (one publisher a process)
  char currency[kCurrencyBytes];
  for (;;) {
    size_t length = 0;
    bool fresh = false;
    {
      std::unique_lock<std::mutex> hold(g_shared.lock);
      g_shared.wake.wait(hold, [&] {
        const Shared& s = g_shared;
        bool idle = s.acknowledged >= s.issued;
        return s.stop || (s.connected && (s.connectSeq != seenConnect ||
                                          (idle && s.stateSeq != sentSeq && s.stateLength > 0)));
      });
      if (g_shared.stop) return;
      fresh = g_shared.connectSeq != seenConnect;
      seenConnect = g_shared.connectSeq;
      length = g_shared.stateLength;
      std::memcpy(state, g_shared.state, length + 1);
      std::memcpy(currency, g_shared.currency, sizeof currency);
      sentSeq = g_shared.stateSeq;
    }
    if (fresh) {
      PublishText(g_topics.availability, "online");
      discovered = false;
    }
    // Discovery: at each connection once the first state says the
    // currency, and again when the currency changed.
    if (length > 0 && (!discovered || discoveredCurrency != currency)) {
      discoveredCurrency = currency;
      for (const Message& m : DiscoveryMessages(g_setup.connection, g_topics, discoveredCurrency))
        PublishText(m.topic, m.payload);
      discovered = true;
    }
    if (length > 0) Publish(g_topics.state, state, length);
  }
}

}  // namespace

bool StartClient(const ClientSetup& setup, std::string* error) {
  g_setup = setup;
  g_topics = TopicsOf(setup.connection);
  {
    std::lock_guard<std::mutex> hold(g_shared.lock);
    g_shared.stop = g_shared.connected = false;
    g_shared.stateLength = 0;
    g_shared.stateSeq = g_shared.connectSeq = g_shared.issued = g_shared.acknowledged = 0;
  }
  g_told = g_everConnected = false;
  mosquitto_lib_init();
  std::string id = "norvane-" + TopicLevel(setup.connection);
  g_client = mosquitto_new(id.c_str(), true, nullptr);
  auto fail = [&](const char* what, int rc) {
    *error = std::string("the MQTT client: ") + what + ": " + mosquitto_strerror(rc);
    if (g_client) mosquitto_destroy(g_client);
    g_client = nullptr;
    mosquitto_lib_cleanup();
    return false;
  };
  if (!g_client) return fail("cannot make one", MOSQ_ERR_NOMEM);
  int rc = mosquitto_int_option(g_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  if (rc == MOSQ_ERR_SUCCESS && setup.credentials.given)
    rc = mosquitto_username_pw_set(g_client, setup.credentials.user.c_str(), setup.credentials.password.c_str());
  if (rc == MOSQ_ERR_SUCCESS)
    rc = mosquitto_will_set(g_client, g_topics.availability.c_str(), 7, "offline", kQos, true);
  if (rc == MOSQ_ERR_SUCCESS)
    rc = mosquitto_reconnect_delay_set(g_client, kReconnectFirstSeconds, kReconnectLastSeconds, true);
  g_setup.credentials = {};  // the library keeps its own copy for each reconnection
  if (rc != MOSQ_ERR_SUCCESS) return fail("cannot set it up", rc);
  mosquitto_connect_callback_set(g_client, OnConnect);
  mosquitto_disconnect_callback_set(g_client, OnDisconnect);
  mosquitto_publish_callback_set(g_client, OnPublish);
  rc = mosquitto_loop_start(g_client);
  if (rc != MOSQ_ERR_SUCCESS) return fail("cannot start its thread", rc);
  g_publisher = std::thread(RunPublisher);
  return true;
}

void HandState(const char* state, size_t length, const char* currency) {
  if (!g_client || length == 0 || length >= kStateBytes) return;
  {
    std::lock_guard<std::mutex> hold(g_shared.lock);
    std::memcpy(g_shared.state, state, length);
    g_shared.state[length] = '\0';
    g_shared.stateLength = length;
    ++g_shared.stateSeq;
    std::strncpy(g_shared.currency, currency, kCurrencyBytes - 1);
    g_shared.currency[kCurrencyBytes - 1] = '\0';
  }
  g_shared.wake.notify_one();
}

void StopClient() {
  if (!g_client) return;
  bool connected = false;
  {
    std::lock_guard<std::mutex> hold(g_shared.lock);
    g_shared.stop = true;
    connected = g_shared.connected;
  }
  g_shared.wake.notify_one();
  g_publisher.join();
  // The last will says the same after a crash; a clean stop says it itself.
  if (connected) mosquitto_publish(g_client, nullptr, g_topics.availability.c_str(), 7, "offline", kQos, true);
  mosquitto_disconnect(g_client);
  mosquitto_loop_stop(g_client, false);
  mosquitto_destroy(g_client);
  g_client = nullptr;
  mosquitto_lib_cleanup();
}

}  // namespace mqtt
