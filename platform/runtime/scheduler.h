// The timeline that every thread of the device lives on. On the simulated
// device it is one virtual clock: worker threads are real threads, but only
// one participant (the UI side or one worker) runs at a time, handing a baton
// on at every blocking call, so that a run is deterministic. On the real
// device threads run freely on the system clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ce/types.h"

namespace ce::sched {

constexpr uint64_t kNever = UINT64_MAX;

// True on the simulated device (and before any device has booted).
bool Simulated();
// Milliseconds on the device's timeline: virtual on the simulated device, a
// monotonic clock on the real one.
uint64_t NowMs();

// The calling thread's identifier (never 0 nor 1000).
DWORD CurrentThreadId();

// Simulated device, UI thread: called by GetMessageW when nothing can be
// dispatched now. Runs ready workers, moves the clock to the next event, or
// hands control to the script; returns when something may have become due.
void IdleUi();

struct Worker;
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
