// The timeline that every thread of the device lives on, as the kernel and
// the window system see it: the clock, thread ids and workers. The device
// configuration (runtime/device_config.h) decides how they behave: one
// virtual clock and one participant at a time on the simulated device, free
// threads on the system clock on the real one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "ce/thread.h"
#include "ce/types.h"

namespace ce::config {
class DeviceConfig;
}

namespace ce::sched {

constexpr uint64_t kNever = UINT64_MAX;

// Milliseconds on the device's timeline.
uint64_t NowMs();

// The calling thread's identifier (never 0 nor 1000).
DWORD CurrentThreadId();
// A fresh identifier, and the calling thread taking one up.
DWORD NewThreadId();
void AdoptThreadId(DWORD id);

// A worker thread. Its configuration (`owner`) starts it, runs it and waits
// for it; the fields after `owner` are the simulated timeline's.
struct Worker {
  enum class State { NotStarted, Running, Sleeping, Waiting, Done };
  DWORD id = 0;
  config::DeviceConfig* owner = nullptr;
  std::atomic<DWORD> exitCode{STILL_ACTIVE};
  State state = State::NotStarted;
  uint64_t wake = 0;                // Sleeping: virtual wake time
  std::shared_ptr<Worker> waitFor;  // Waiting: the thread waited for
  uint64_t deadline = kNever;       // Waiting: virtual end of the wait
  DWORD resumer = 0;                // who handed the baton over last
  uint64_t order = 0;               // creation order, breaks ties
};

// Starts `fn(param)` on a new thread; `*id` is written before it runs. On the
// simulated device the new thread runs at once until it first blocks.
std::shared_ptr<Worker> StartWorker(DWORD (*fn)(void*), void* param, DWORD* id);
void SleepMs(DWORD ms);
// WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED (the last with the error set).
DWORD WaitWorker(const std::shared_ptr<Worker>& worker, DWORD ms);
bool WorkerExitCode(const std::shared_ptr<Worker>& worker, DWORD* code);
// Forgets every worker that has not ended; such a thread never runs again.
void ForgetWorkers();

}  // namespace ce::sched
