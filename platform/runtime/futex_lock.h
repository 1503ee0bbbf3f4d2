// A mutex on a Linux futex (the three-state lock: free, held, held with
// waiters): taking and releasing it free is one atomic instruction each and
// no call, where std::mutex goes through the C library's general lock. It
// is not recursive; a waiter sleeps in the kernel, it never spins. The
// window system's and the drawing objects' locks, taken by every call.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace ce::runtime {

class FutexLock {
 public:
  FutexLock() = default;
  FutexLock(const FutexLock&) = delete;
  FutexLock& operator=(const FutexLock&) = delete;

  void lock() {
    uint32_t seen = kFree;
    if (!state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
      LockContended(seen);
    }
  }

  bool try_lock() {
    uint32_t seen = kFree;
    return state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
  }

  void unlock() {
    if (state_.exchange(kFree, std::memory_order_release) == kWaited) Futex(FUTEX_WAKE_PRIVATE, 1);
  }

 private:
  static constexpr uint32_t kFree = 0, kHeld = 1, kWaited = 2;

  // Marks the lock waited for and sleeps until it is free: whoever takes it
  // from here leaves it marked, so its release wakes the next waiter.
  [[gnu::noinline]] void LockContended(uint32_t seen) {
    if (seen != kWaited) seen = state_.exchange(kWaited, std::memory_order_acquire);
    while (seen != kFree) {
      Futex(FUTEX_WAIT_PRIVATE, kWaited);
      seen = state_.exchange(kWaited, std::memory_order_acquire);
    }
  }

  void Futex(int op, uint32_t value) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&state_), op, value, nullptr, nullptr, 0);
  }

  std::atomic<uint32_t> state_{kFree};
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
};

}  // namespace ce::runtime
