// The listening socket, the worker pool and the bounded request head.
#include "host/serve/http_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace serve {
namespace {

using Clock = std::chrono::steady_clock;

int MillisLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : int(left);
}

// Waits for `events` on `fd` until `deadline`; false on timeout or error.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, MillisLeft(deadline));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

// Sends all of `data` before `deadline`; false when it could not.
bool SendAll(int fd, const char* data, size_t size, Clock::time_point deadline) {
  while (size > 0) {
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    data += n, size -= size_t(n);
  }
  return true;
}

// A short answer of the front itself, with the same protective headers.
void Refuse(int fd, int status, const char* reason) {
  std::string text = std::string("HTTP/1.1 ") + std::to_string(status) + " " + reason +
                     "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Security-Policy: default-src 'none'"
                     "\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\nContent-Length: " +
                     std::to_string(std::strlen(reason) + 1) + "\r\n\r\n" + reason + "\n";
  SendAll(fd, text.data(), text.size(), Clock::now() + std::chrono::seconds(1));
}

// The request head (through the blank line) and what came after it, read
// within the limits; 0 when it is in, else the status to refuse with (0 with
// an empty head: the client left).
int ReadHead(int fd, std::string* bytes) {
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(kHeadSeconds);
  char buffer[4096];
  for (;;) {
    size_t searchFrom = bytes->size() > 3 ? bytes->size() - 3 : 0;
    if (!WaitFor(fd, POLLIN, deadline)) return 408;
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      bytes->clear();
      return 0;
    }
    bytes->append(buffer, size_t(n));
    size_t end = bytes->find("\r\n\r\n", searchFrom);
    if (end == std::string::npos) end = bytes->find("\n\n", searchFrom ? searchFrom - 1 : 0);
    if (end != std::string::npos) return end > kHeadBytes ? 431 : 0;
    if (bytes->size() > kHeadBytes) return 431;
  }
}

// The connection as the HTTP library reads it: the head already read, then
// the socket, all within one deadline.
class HeadStream : public httplib::Stream {
 public:
  HeadStream(int fd, std::string head) : fd_(fd), head_(std::move(head)) {
    deadline_ = Clock::now() + std::chrono::seconds(kIoSeconds);
  }
  bool is_readable() const override { return used_ < head_.size() || WaitFor(fd_, POLLIN, deadline_); }
  bool is_writable() const override { return WaitFor(fd_, POLLOUT, deadline_); }
  ssize_t read(char* ptr, size_t size) override {
    if (used_ < head_.size()) {
      size_t n = std::min(size, head_.size() - used_);
      std::memcpy(ptr, head_.data() + used_, n);
      used_ += n;
      return ssize_t(n);
    }
    for (;;) {
      if (!WaitFor(fd_, POLLIN, deadline_)) return -1;
      ssize_t n = recv(fd_, ptr, size, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return n;
    }
  }
  ssize_t write(const char* ptr, size_t size) override {
    return SendAll(fd_, ptr, size, deadline_) ? ssize_t(size) : -1;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
  socket_t socket() const override { return fd_; }

 private:
  void Address(bool local, std::string& ip, int& port) const {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    int rc = local ? getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len)
                   : getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    char host[NI_MAXHOST] = "", serv[NI_MAXSERV] = "";
    if (rc == 0 && getnameinfo(reinterpret_cast<sockaddr*>(&a), len, host, sizeof host, serv, sizeof serv,
                               NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
      ip = host, port = std::atoi(serv);
    }
  }
  int fd_;
  std::string head_;
  size_t used_ = 0;
  Clock::time_point deadline_;
};

}  // namespace

Front::Front() {
  set_payload_max_length(kBodyBytes);
  set_keep_alive_max_count(1);
}

Front::~Front() {
  if (listener_ >= 0) close(listener_);
  for (int fd : wake_)
    if (fd >= 0) close(fd);
  for (int fd : queue_) close(fd);
}

bool Front::Bind(const std::string& address, int port, std::string* error) {
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_UNSPEC, hints.ai_socktype = SOCK_STREAM, hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
  if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
    *error = "not a numeric IPv4 or IPv6 address: " + address;
    return false;
  }
  listener_ = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  if (listener_ >= 0) setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  bool ok = listener_ >= 0 && ::bind(listener_, found->ai_addr, found->ai_addrlen) == 0 && ::listen(listener_, SOMAXCONN) == 0;
  freeaddrinfo(found);
  if (!ok) {
    *error = "cannot listen on " + address + " port " + std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &len);
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  if (pipe2(wake_, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void Front::Run() {
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i) workers.emplace_back([this] { Work(); });
  Accept();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : workers) t.join();
}

void Front::Stop() {
  char byte = 1;
  if (wake_[1] >= 0 && ::write(wake_[1], &byte, 1) < 0) { /* the pipe is full: a stop is already on its way */ }
}

void Front::Accept() {
  for (;;) {
    pollfd p[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors: give the workers a moment to close some rather
      // than spin on a listener that stays readable.
      if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;  // else the client left: take the next
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (queue_.size() >= kQueued) {
      lock.unlock();
      Refuse(fd, 503, "Service Unavailable");
      close(fd);
      continue;
    }
    queue_.push_back(fd);
    lock.unlock();
    ready_.notify_one();
  }
}

void Front::Work() {
  for (;;) {
    int fd = -1;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      fd = queue_.front();
      queue_.pop_front();
    }
    Serve(fd);
    close(fd);
  }
}

void Front::Serve(int fd) {
  std::string head;
  int refused = ReadHead(fd, &head);
  if (refused == 408) return Refuse(fd, 408, "Request Timeout");
  if (refused == 431) return Refuse(fd, 431, "Request Header Fields Too Large");
  if (head.empty()) return;
  HeadStream stream(fd, std::move(head));
  bool closed = false;
  process_request(stream, true, closed, [&](httplib::Request& req) {
    stream.get_remote_ip_and_port(req.remote_addr, req.remote_port);
    stream.get_local_ip_and_port(req.local_addr, req.local_port);
  });
}

}  // namespace serve
