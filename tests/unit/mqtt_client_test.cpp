// The MQTT client against Debian's real broker (mosquitto), started by the
// test on 127.0.0.1 with a configuration of its own: what a subscriber sees
// at a connection, after each state handed, across a broker restart and
// while the broker is stopped (a slow broker). Skipped without mosquitto.
// Threaded: run under TSan too.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <new>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/mqtt/client.h"
#include "host/mqtt/payloads.h"
#include "host/mqtt/topics.h"

// Every operator new of this program, counted for the thread that makes
// it: the meter's side of the hand-over must make none.
namespace {
thread_local uint64_t t_news = 0;
}
void* operator new(size_t size) {
  ++t_news;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace mqtt {
namespace {

std::string FindBroker() {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/usr/local/sbin"}) {
    std::string path = std::string(dir) + "/mosquitto";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// A broker of the test's own: no persistence, so a restart forgets every
// retained message and the client must publish them again.
class Broker {
 public:
  Broker(const std::string& program, const std::string& dir) : program_(program), port_(FreePort()) {
    config_ = dir + "/broker.conf";
    std::ofstream(config_) << "listener " << port_
                           << " 127.0.0.1\nallow_anonymous true\npersistence false\nlog_dest none\n";
  }
  ~Broker() { Stop(); }
  bool Start() {
    pid_ = fork();
    if (pid_ == 0) {
      execl(program_.c_str(), program_.c_str(), "-c", config_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200; ++i) {  // a hang guard, not a measure
      if (Accepts(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  void Pause() { kill(pid_, SIGSTOP); }
  void Resume() { kill(pid_, SIGCONT); }
  int port() const { return port_; }

 private:
  std::string program_, config_;
  int port_;
  pid_t pid_ = -1;
};

struct Seen {
  std::string topic, payload;
};

// A subscriber to every topic of ours; it reconnects and subscribes again.
class Subscriber {
 public:
  explicit Subscriber(int port) {
    client_ = mosquitto_new(nullptr, true, this);
    mosquitto_connect_callback_set(client_, [](struct mosquitto* m, void*, int rc) {
      if (rc == 0) {
        mosquitto_subscribe(m, nullptr, "norvane/#", 1);
        mosquitto_subscribe(m, nullptr, "homeassistant/#", 1);
      }
    });
    mosquitto_message_callback_set(client_, [](struct mosquitto*, void* self, const struct mosquitto_message* msg) {
      auto* s = static_cast<Subscriber*>(self);
      {
        std::lock_guard<std::mutex> hold(s->lock_);
        s->seen_.push_back({msg->topic, std::string(static_cast<const char*>(msg->payload), size_t(msg->payloadlen))});
      }
      s->wake_.notify_all();
    });
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
    mosquitto_loop_start(client_);
    mosquitto_connect_async(client_, "127.0.0.1", port, 30);
  }
  ~Subscriber() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
  }
  // Waits (a hang guard of 30 s, not a measure) until `done` holds for what was seen.
  bool WaitFor(const std::function<bool(const std::vector<Seen>&)>& done) {
    std::unique_lock<std::mutex> hold(lock_);
    return wake_.wait_for(hold, std::chrono::seconds(30), [&] { return done(seen_); });
  }
  std::vector<Seen> Taken() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<Seen> all;
    all.swap(seen_);
    return all;
  }

 private:
  struct mosquitto* client_ = nullptr;
  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<Seen> seen_;
};

size_t Count(const std::vector<Seen>& seen, const std::string& topic, const std::string& payload = "") {
  size_t n = 0;
  for (const Seen& s : seen) n += s.topic == topic && (payload.empty() || s.payload == payload);
  return n;
}

size_t DiscoveryCount(const std::vector<Seen>& seen) {
  size_t n = 0;
  for (const Seen& s : seen) n += s.topic.rfind("homeassistant/", 0) == 0;
  return n;
}

class MqttClient : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string program = FindBroker();
    if (program.empty()) GTEST_SKIP() << "mosquitto (Debian's broker) is not installed; scripts/setup test installs it";
    char pattern[] = "/tmp/norvane-mqtt-client-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    broker_ = std::make_unique<Broker>(program, dir_);
    ASSERT_TRUE(broker_->Start()) << "the broker did not start";
    mosquitto_lib_init();
    subscriber_ = std::make_unique<Subscriber>(broker_->port());
    ClientSetup setup;
    setup.broker = {"127.0.0.1", broker_->port()};
    setup.connection = "lte";
    std::string error;
    ASSERT_TRUE(StartClient(setup, &error)) << error;
    started_ = true;
  }
  void TearDown() override {
    if (started_) StopClient();
    subscriber_.reset();
    broker_.reset();
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Hands state number n and waits for it to arrive.
  bool HandAndSee(int n) {
    std::string state = "{\"n\":" + std::to_string(n) + "}";
    HandState(state.c_str(), state.size(), "EUR");
    return subscriber_->WaitFor([&](const std::vector<Seen>& seen) { return Count(seen, topics_.state, state) > 0; });
  }
  // The first state handed (its currency is the discovery's) unless one
  // was, then the connection's messages.
  bool SeeConnection(bool handFirst = true) {
    std::string first = "{\"n\":-1}";
    if (handFirst) HandState(first.c_str(), first.size(), "EUR");
    return subscriber_->WaitFor([&](const std::vector<Seen>& seen) {
      return Count(seen, topics_.availability, "online") > 0 && DiscoveryCount(seen) >= 12;
    });
  }

  Topics topics_ = TopicsOf("lte");
  std::string dir_;
  std::unique_ptr<Broker> broker_;
  std::unique_ptr<Subscriber> subscriber_;
  bool started_ = false;
};

TEST_F(MqttClient, PublishesDiscoveryAvailabilityAndEveryStateThenOffline) {
  ASSERT_TRUE(SeeConnection());
  for (int n = 1; n <= 5; ++n) ASSERT_TRUE(HandAndSee(n)) << "state " << n;
  StopClient();
  started_ = false;
  EXPECT_TRUE(subscriber_->WaitFor(
      [&](const std::vector<Seen>& seen) { return Count(seen, topics_.availability, "offline") > 0; }));
}

TEST_F(MqttClient, AfterABrokerRestartPublishesAllAgainAndEveryStateArrives) {
  ASSERT_TRUE(SeeConnection());
  ASSERT_TRUE(HandAndSee(1));
  broker_->Stop();
  // The meter goes on handing states while no broker is there; each hand
  // returns (nothing here waits for the network).
  for (int n = 2; n <= 50; ++n) {
    std::string state = "{\"n\":" + std::to_string(n) + "}";
    HandState(state.c_str(), state.size(), "EUR");
  }
  subscriber_->Taken();
  ASSERT_TRUE(broker_->Start());
  ASSERT_TRUE(SeeConnection(false)) << "no availability and discovery after the restart";
  EXPECT_TRUE(subscriber_->WaitFor(
      [&](const std::vector<Seen>& seen) { return Count(seen, topics_.state, "{\"n\":50}") > 0; }))
      << "the latest state handed while the broker was away";
  for (int n = 51; n <= 60; ++n) ASSERT_TRUE(HandAndSee(n)) << "state " << n << " after the reconnect";
}

TEST_F(MqttClient, AStoppedBrokerCostsOneStateAndTheLatestArrives) {
  ASSERT_TRUE(SeeConnection());
  ASSERT_TRUE(HandAndSee(0));
  subscriber_->Taken();
  broker_->Pause();
  for (int n = 1; n <= 10000; ++n) {
    std::string state = "{\"n\":" + std::to_string(n) + "}";
    HandState(state.c_str(), state.size(), "EUR");
  }
  broker_->Resume();
  ASSERT_TRUE(subscriber_->WaitFor(
      [&](const std::vector<Seen>& seen) { return Count(seen, topics_.state, "{\"n\":10000}") > 0; }));
  // Folded into the newest while the broker did not answer: a few, not ten thousand.
  EXPECT_LE(Count(subscriber_->Taken(), topics_.state), 5u);
}

TEST_F(MqttClient, FormattingAndHandingAStateAllocateNothing) {
  ASSERT_TRUE(SeeConnection());
  StateFigures figures;
  figures.session = true;
  static char state[kStateBytes];
  uint64_t before = t_news;  // this thread's: the publisher's own run beside
  for (int n = 0; n < 100; ++n) {
    figures.trafficKB[1] = n;
    HandState(state, FormatState(figures, state, sizeof state), "EUR");
  }
  EXPECT_EQ(t_news - before, 0u);
  ASSERT_TRUE(subscriber_->WaitFor([&](const std::vector<Seen>& seen) {
    for (const Seen& s : seen)
      if (s.topic == topics_.state && s.payload.find("\"day_traffic\":99,") != std::string::npos) return true;
    return false;
  }));
}

TEST_F(MqttClient, ANewCurrencyPublishesTheDiscoveryAgain) {
  ASSERT_TRUE(SeeConnection());
  ASSERT_TRUE(HandAndSee(1));
  subscriber_->Taken();
  std::string state = "{\"n\":2}";
  HandState(state.c_str(), state.size(), "USD");
  ASSERT_TRUE(subscriber_->WaitFor([&](const std::vector<Seen>& seen) {
    for (const Seen& s : seen)
      if (s.topic == "homeassistant/sensor/norvane_lte/total_cost/config" &&
          s.payload.find("\"unit_of_measurement\":\"USD\"") != std::string::npos)
        return Count(seen, topics_.state, state) > 0;
    return false;
  }));
}

}  // namespace
}  // namespace mqtt
