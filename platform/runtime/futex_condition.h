// A condition variable for one lock (std::mutex or FutexLock), on a Linux futex: the same waits and
// notifications as std::condition_variable, but a wait that times out
// makes no further system call and a notification nobody waits for makes
// none at all. The real device's message loop waits on it once per tick.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <mutex>

namespace ce::runtime {

class FutexCondition {
 public:
  void notify_all() {
    sequence_.fetch_add(1);
    if (waiters_.load() > 0) Futex(FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
  }

  template <class Lock, class Predicate>
  void wait(std::unique_lock<Lock>& lock, Predicate ready) {
    while (!ready()) WaitOnce(lock, nullptr);
  }

  // True when `ready` holds at the end, as std::condition_variable's.
  template <class Lock, class Rep, class Period, class Predicate>
  bool wait_for(std::unique_lock<Lock>& lock, std::chrono::duration<Rep, Period> time, Predicate ready) {
    auto deadline = std::chrono::steady_clock::now() + time;
    auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    timespec at{static_cast<time_t>(since / 1'000'000'000), static_cast<long>(since % 1'000'000'000)};
    while (!ready()) {
      if (std::chrono::steady_clock::now() >= deadline) return ready();
      WaitOnce(lock, &at);
    }
    return true;
  }

 private:
  // Sleeps until a notification after the caller's look (under the lock)
  // or the deadline (on the monotonic clock, as steady_clock's). A
  // notification between the unlock and the sleep changes the sequence,
  // and the kernel then does not let the wait begin.
  template <class Lock>
  void WaitOnce(std::unique_lock<Lock>& lock, const timespec* deadline) {
    uint32_t seen = sequence_.load();
    waiters_.fetch_add(1);
    lock.unlock();
    Futex(FUTEX_WAIT_BITSET_PRIVATE, seen, deadline);
    lock.lock();
    waiters_.fetch_sub(1);
  }

  long Futex(int op, uint32_t value, const timespec* deadline) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&sequence_), op, value, deadline, nullptr,
                   FUTEX_BITSET_MATCH_ANY);
  }

  std::atomic<uint32_t> sequence_{0};
  std::atomic<int> waiters_{0};
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
};

}  // namespace ce::runtime
