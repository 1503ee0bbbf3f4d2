// The simulated device's timeline: one virtual clock for every thread and a
// baton that exactly one participant holds at a time: the UI side (the UI
// thread, or the script's driver thread while a script runs) or one worker.
// A worker runs only when the UI side hands it the baton and gives it back
// when it blocks (Sleep, a wait) or ends, so every run is the same.
#include "simulated/timeline.h"

#include <cassert>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "ce/device.h"
#include "ce/thread.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "runtime/device_config.h"
#include "user/screen.h"
#include "user/wm.h"

namespace ce::simulated {

using namespace ce::sched;

namespace {

struct Timeline {
  std::mutex mu;
  std::condition_variable cv;
  DWORD running = 0;  // the participant that holds the baton
  std::vector<std::shared_ptr<Worker>> workers;  // simulated, not ended
  uint64_t order = 0;

  // The script (RunScript).
  bool scriptActive = false;
  bool scriptDone = false;
  DWORD uiId = 0;
  DWORD driverId = 0;
  bool targetActive = false;
  uint64_t target = 0;
  std::function<void()> pendingFn;
};

Timeline& T() {
  // Never destroyed: a worker parked forever may wait on it at exit.
  static Timeline* t = new Timeline;
  return *t;
}

thread_local Worker* tls_worker = nullptr;

void AdvanceTo(uint64_t t) {
  uint64_t now = ce::sim::NowMs();
  if (t != kNever && t > now) ce::sim::AdvanceClock(t - now);
}

bool ReadyLocked(const Worker& w, uint64_t now) {
  switch (w.state) {
    case Worker::State::NotStarted: return true;
    case Worker::State::Sleeping: return w.wake <= now;
    case Worker::State::Waiting: return w.waitFor->state == Worker::State::Done || w.deadline <= now;
    default: return false;
  }
}

// Hands the baton to `w` and waits until it comes back.
void RunWorkerLocked(std::unique_lock<std::mutex>& lk, Worker* w) {
  DWORD me = CurrentThreadId();
  assert(w->state != Worker::State::Running && w->state != Worker::State::Done && "only a waiting worker is resumed");
  assert((T().running == 0 || T().running == me) && "only the baton's holder hands it on");
  w->resumer = me;
  w->state = Worker::State::Running;
  T().running = w->id;
  T().cv.notify_all();
  T().cv.wait(lk, [&] { return T().running == me; });
}

// The calling worker gives the baton back and waits for its next turn.
void BlockLocked(std::unique_lock<std::mutex>& lk, Worker* w) {
  assert(T().running == w->id && "a worker blocks only while it holds the baton");
  T().running = w->resumer;
  T().cv.notify_all();
  T().cv.wait(lk, [&] { return T().running == w->id; });
}

// Runs the worker that has been ready longest (earliest wake time, then
// creation order). False when none is ready now.
bool RunReadyWorker() {
  uint64_t now = ce::sim::NowMs();
  std::unique_lock lk(T().mu);
  std::erase_if(T().workers, [](const auto& w) { return w->state == Worker::State::Done; });
  Worker* best = nullptr;
  auto key = [](const Worker* w) { return w->state == Worker::State::Sleeping ? w->wake : 0; };
  for (auto& w : T().workers) {
    if (!ReadyLocked(*w, now)) continue;
    if (!best || key(w.get()) < key(best) || (key(w.get()) == key(best) && w->order < best->order)) best = w.get();
  }
  if (!best) return false;
  assert((best->state != Worker::State::Sleeping || best->wake <= now) && "no worker wakes before its time");
  RunWorkerLocked(lk, best);
  return true;
}

uint64_t NextWorkerEvent() {
  std::lock_guard lk(T().mu);
  uint64_t next = kNever;
  for (auto& w : T().workers) {
    if (w->state == Worker::State::Sleeping) next = std::min(next, w->wake);
    if (w->state == Worker::State::Waiting) next = std::min(next, w->deadline);
  }
  return next;
}

uint64_t NextEvent() { return std::min(ce::user::NextTimerDue(), NextWorkerEvent()); }

bool OnDriver() {
  std::lock_guard lk(T().mu);
  return T().scriptActive && CurrentThreadId() == T().driverId;
}

// Driver side: lets the UI thread work until it is idle again.
void HandToUi(std::unique_lock<std::mutex>& lk) {
  T().running = T().uiId;
  T().cv.notify_all();
  T().cv.wait(lk, [] { return T().running == T().driverId; });
}

// UI side without a script: runs workers (and, when `pump`, messages) until
// the clock reaches `target`.
void RunUntil(uint64_t target, bool pump) {
  for (;;) {
    if (pump && ce::user::PumpOne()) continue;
    if (RunReadyWorker()) continue;
    if (pump) ce::screen::PresentIfPainted();
    uint64_t next = pump ? NextEvent() : NextWorkerEvent();
    if (next > target) {
      AdvanceTo(target);
      return;
    }
    AdvanceTo(next);
  }
}

}  // namespace

void IdleUi() {
  if (RunReadyWorker()) return;
  std::unique_lock lk(T().mu);
  bool scripted = T().scriptActive && CurrentThreadId() == T().uiId;
  if (!scripted) {
    lk.unlock();
    uint64_t next = NextEvent();
    if (next == kNever) {
      // Nothing can ever happen again: no timer, no sleeping thread. The loop
      // ends instead of waiting forever.
      std::fprintf(stderr, "simulated device: a message loop would wait forever; it gets WM_QUIT\n");
      PostQuitMessage(0);
      return;
    }
    AdvanceTo(next);
    return;
  }
  if (T().pendingFn) {
    auto fn = std::move(T().pendingFn);
    T().pendingFn = nullptr;
    lk.unlock();
    fn();
    return;
  }
  if (T().targetActive) {
    uint64_t target = T().target;
    lk.unlock();
    uint64_t next = NextEvent();
    if (next <= target) {
      AdvanceTo(next);
      return;
    }
    AdvanceTo(target);
    lk.lock();
    T().targetActive = false;
  }
  if (T().scriptDone) {
    lk.unlock();
    PostQuitMessage(0);
    return;
  }
  T().running = T().driverId;
  T().cv.notify_all();
  T().cv.wait(lk, [] { return T().running == T().uiId; });
}

std::shared_ptr<Worker> StartWorker(DWORD (*fn)(void*), void* param, DWORD id) {
  auto w = std::make_shared<Worker>();
  w->id = id;
  w->owner = &ce::config::SimulatedConfig();
  std::unique_lock lk(T().mu);
  w->order = ++T().order;
  T().workers.push_back(w);
  std::thread([w, fn, param] {
    AdoptThreadId(w->id);
    tls_worker = w.get();
    {
      std::unique_lock lk2(T().mu);
      T().cv.wait(lk2, [&] { return T().running == w->id; });
    }
    DWORD code = fn(param);
    std::lock_guard lk2(T().mu);
    w->exitCode = code;
    w->state = Worker::State::Done;
    T().running = w->resumer;
    T().cv.notify_all();
  }).detach();
  // The new thread runs at once, until it first blocks.
  RunWorkerLocked(lk, w.get());
  return w;
}

void SleepMs(DWORD ms) {
  if (Worker* w = tls_worker) {
    std::unique_lock lk(T().mu);
    // Sleep(0) still lets virtual time move on, so a polling worker cannot
    // hold the timeline at one instant.
    w->wake = ms == INFINITE ? kNever : ce::sim::NowMs() + std::max<DWORD>(ms, 1);
    w->state = Worker::State::Sleeping;
    BlockLocked(lk, w);
    return;
  }
  if (OnDriver()) {
    ce::sim::Advance(ms == INFINITE ? 0 : ms);
    return;
  }
  // The UI side sleeps without dispatching messages; workers go on.
  uint64_t target = ms == INFINITE ? kNever : ce::sim::NowMs() + ms;
  if (target == kNever && NextWorkerEvent() == kNever) return;
  RunUntil(target, false);
}

DWORD WaitWorker(const std::shared_ptr<Worker>& target, DWORD ms) {
  uint64_t deadline = ms == INFINITE ? kNever : ce::sim::NowMs() + ms;
  if (Worker* w = tls_worker) {
    std::unique_lock lk(T().mu);
    if (target->state == Worker::State::Done) return WAIT_OBJECT_0;
    if (ms == 0) return WAIT_TIMEOUT;
    if (target.get() == w) {
      SetLastError(ERROR_POSSIBLE_DEADLOCK);
      return WAIT_FAILED;
    }
    w->waitFor = target;
    w->deadline = deadline;
    w->state = Worker::State::Waiting;
    BlockLocked(lk, w);
    w->waitFor = nullptr;
    return target->state == Worker::State::Done ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  for (;;) {
    {
      std::lock_guard lk(T().mu);
      if (target->state == Worker::State::Done) return WAIT_OBJECT_0;
    }
    if (ce::sim::NowMs() >= deadline) return WAIT_TIMEOUT;
    if (RunReadyWorker()) continue;
    uint64_t next = std::min(NextWorkerEvent(), deadline);
    if (next == kNever) {
      SetLastError(ERROR_POSSIBLE_DEADLOCK);
      return WAIT_FAILED;
    }
    AdvanceTo(next);
  }
}

void ForgetWorkers() {
  std::lock_guard lk(T().mu);
  T().workers.clear();
}

}  // namespace ce::simulated

namespace ce::sim {

using namespace ce::sched;
using namespace ce::simulated;

void Advance(uint64_t ms) {
  if (tls_worker) return;  // a worker moves time by sleeping
  if (OnDriver()) {
    std::unique_lock lk(T().mu);
    T().target = ce::sim::NowMs() + ms;
    T().targetActive = true;
    HandToUi(lk);
    return;
  }
  RunUntil(ce::sim::NowMs() + ms, true);
}

bool AdvanceToNextTimer() {
  uint64_t due = ce::user::NextTimerDue();
  if (due == kNever) return false;
  uint64_t now = ce::sim::NowMs();
  Advance(due > now ? due - now : 0);
  return true;
}

void RunPending() { Advance(0); }

void PostInput(const InputEvent& event) {
  ce::user::QueueInput(event);
  if (OnDriver()) Advance(0);
}

void Tap(int x, int y) {
  PostInput(InputEvent{InputKind::PenDown, x, y, 0});
  PostInput(InputEvent{InputKind::PenUp, x, y, 0});
}

void OnUi(std::function<void()> fn) {
  if (!OnDriver()) {
    fn();
    return;
  }
  std::unique_lock lk(T().mu);
  T().pendingFn = std::move(fn);
  HandToUi(lk);
}

bool ScriptRunning() {
  std::lock_guard lk(T().mu);
  return T().scriptActive;
}

void RunScript(std::function<void()> uiMain, std::function<void()> script) {
  DWORD ui = CurrentThreadId();
  DWORD driver = NewThreadId();
  std::exception_ptr scriptError, uiError;
  {
    std::lock_guard lk(T().mu);
    T().scriptActive = true;
    T().scriptDone = false;
    T().targetActive = false;
    T().pendingFn = nullptr;
    T().uiId = ui;
    T().driverId = driver;
    T().running = ui;
  }
  {
    std::lock_guard lk(ce::user::S().mu);
    ce::user::S().uiThread = ui;
  }
  std::thread driverThread([&] {
    AdoptThreadId(driver);
    {
      std::unique_lock lk(T().mu);
      T().cv.wait(lk, [&] { return T().running == driver; });
    }
    try {
      script();
    } catch (...) {
      scriptError = std::current_exception();
    }
    std::lock_guard lk(T().mu);
    T().scriptDone = true;
    T().running = T().uiId;
    T().cv.notify_all();
  });
  try {
    uiMain();
  } catch (...) {
    uiError = std::current_exception();
  }
  auto done = [] {
    std::lock_guard lk(T().mu);
    return T().scriptDone;
  };
  MSG m;
  while (!done()) {
    if (GetMessageW(&m, 0, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  driverThread.join();
  {
    std::lock_guard lk(T().mu);
    T().scriptActive = false;
    T().running = 0;
  }
  {
    // The WM_QUIT that ended the script's loops is spent.
    std::lock_guard lk(ce::user::S().mu);
    ce::user::S().quit = false;
  }
  if (uiError) std::rethrow_exception(uiError);
  if (scriptError) std::rethrow_exception(scriptError);
}

}  // namespace ce::sim
