// Learning at once that the kernel quota is spent: the quota's drop chain
// logs (at most one packet a second, no payload) to a netfilter log group
// this watch has bound, and a thread of its own wakes on that message, so
// the meter looks at once instead of at its next tick. Where no group can
// be bound (no nfnetlink_log, every group of our range taken) there is no
// watch and the meter learns of it at its next look.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

namespace ce::linuxnet {

// The log groups tried, from a start chosen by the table's name.
constexpr uint16_t kQuotaLogGroupFirst = 0x4e56;  // "NV"
constexpr uint16_t kQuotaLogGroupCount = 64;

// The first group tried for a table: spread over the range by its name, so
// meters of different connections rarely meet.
uint16_t QuotaLogGroupFor(const char* table);

class QuotaSpentWatch {
 public:
  QuotaSpentWatch() = default;
  ~QuotaSpentWatch();
  QuotaSpentWatch(const QuotaSpentWatch&) = delete;
  QuotaSpentWatch& operator=(const QuotaSpentWatch&) = delete;

  // Binds the first free group from `first` on (within the range) and
  // starts the thread that calls onSpent for each message. False: no watch.
  bool Start(uint16_t first, std::function<void()> onSpent);
  bool Running() const { return fd_ >= 0; }
  uint16_t Group() const { return group_; }

 private:
  void Loop();

  int fd_ = -1;
  int stopFd_ = -1;
  uint16_t group_ = 0;
  std::function<void()> onSpent_;
  std::thread thread_;
};

}  // namespace ce::linuxnet
