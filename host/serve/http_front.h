// The server's front door: a listening socket, one accepting thread and a
// fixed pool of workers with a bounded queue. Each connection carries one
// request whose head must arrive whole, within kHeadBytes and within
// kHeadSeconds, before the HTTP library parses and routes it; a slow or
// huge request is answered (408, 431) and closed, a full queue gets 503.
// So no client, however slow, holds a worker longer than the deadlines.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace serve {

inline constexpr size_t kHeadBytes = 16 * 1024;   // request line and headers together
inline constexpr size_t kBodyBytes = 1024;        // a body (no route reads one)
inline constexpr int kHeadSeconds = 10;           // for the whole head
inline constexpr int kIoSeconds = 10;             // for the rest of the request and the whole answer
inline constexpr int kWorkers = 8;
inline constexpr size_t kQueued = 64;             // connections waiting for a worker

// The routes live in an httplib::Server that never listens itself; this
// hands it each request once the head is in.
class Front : public httplib::Server {
 public:
  Front();
  ~Front() override;
  // Binds `address` (numeric IPv4 or IPv6) at `port` (0: any free one).
  // False with a reason.
  bool Bind(const std::string& address, int port, std::string* error);
  // The port bound.
  int port() const { return port_; }
  // Accepts and serves until Stop; returns when every worker is done.
  void Run();
  // Ends Run from any thread (or a signal-waiting one).
  void Stop();

 private:
  void Accept();
  void Work();
  void Serve(int fd);
  int listener_ = -1;
  int wake_[2] = {-1, -1};  // a pipe whose write end Stop uses
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<int> queue_;   // accepted sockets for the workers
  bool stopping_ = false;
};

}  // namespace serve
