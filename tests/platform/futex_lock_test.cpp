// The futex lock: mutual exclusion among threads that contend for it, and
// the futex condition waiting with it held.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "runtime/futex_condition.h"
#include "runtime/futex_lock.h"

namespace {

using ce::runtime::FutexLock;

TEST(FutexLock, ContendingThreadsEachGetTheLockAlone) {
  struct Case { int threads; int rounds; };
  for (Case c : {Case{2, 20000}, Case{8, 5000}}) {
    FutexLock lock;
    long counter = 0;  // a plain value: a lost exclusion loses increments
    int inside = 0;
    bool overlapped = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < c.threads; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < c.rounds; ++i) {
          std::lock_guard hold(lock);
          if (++inside != 1) overlapped = true;
          ++counter;
          --inside;
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(overlapped) << c.threads;
    EXPECT_EQ(counter, long(c.threads) * c.rounds);
  }
}

TEST(FutexLock, TryLockFailsWhileHeld) {
  FutexLock lock;
  ASSERT_TRUE(lock.try_lock());
  bool other = true;
  std::thread([&] { other = lock.try_lock(); }).join();
  EXPECT_FALSE(other);
  lock.unlock();
  std::thread([&] { other = lock.try_lock(); if (other) lock.unlock(); }).join();
  EXPECT_TRUE(other);
}

TEST(FutexLock, ConditionWaitsWithItAndWakesOnNotify) {
  FutexLock lock;
  ce::runtime::FutexCondition changed;
  int stage = 0;
  std::thread waiter([&] {
    std::unique_lock hold(lock);
    changed.wait(hold, [&] { return stage == 1; });
    stage = 2;
    changed.notify_all();
  });
  {
    std::lock_guard hold(lock);
    stage = 1;
  }
  changed.notify_all();
  std::unique_lock hold(lock);
  changed.wait(hold, [&] { return stage == 2; });
  hold.unlock();
  waiter.join();
  EXPECT_EQ(stage, 2);
}

}  // namespace
