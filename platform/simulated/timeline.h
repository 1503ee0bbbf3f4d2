// The simulated device's timeline and clock, as its configuration uses
// them (simulated/sim_config.cpp).
#pragma once

#include <cstdint>
#include <memory>

#include "ce/types.h"
#include "runtime/scheduler.h"

namespace ce::simulated {

// UI thread: called by an idle message loop when nothing can be dispatched
// now. Runs ready workers, moves the clock to the next event, or hands
// control to the script; returns when something may have become due.
void IdleUi();

std::shared_ptr<sched::Worker> StartWorker(DWORD (*fn)(void*), void* param, DWORD id);
void SleepMs(DWORD ms);
DWORD WaitWorker(const std::shared_ptr<sched::Worker>& worker, DWORD ms);
void ForgetWorkers();

// The virtual clock: restarted at boot at a fixed date; local time on it.
void ResetClock();
void LocalTime(SYSTEMTIME* time);

}  // namespace ce::simulated
