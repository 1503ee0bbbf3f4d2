// Threads on the simulated device: one virtual timeline, workers in lockstep
// with the UI thread, the same trace on every run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/device.h"
#include "ce/files.h"
#include "ce/thread.h"
#include "support/msg_trace.h"

namespace {

// Runs worker threads and the UI thread on the virtual clock and checks what happens at which
// millisecond. The test body is the UI thread; its Advance, Sleep and wait calls move the clock
// and let workers run in between. Events from both sides go through Note into one shared list,
// which needs no lock because the threads take turns. The list, the start time and the window must
// be set before CreateThread, as a new worker runs at once until it first sleeps or waits.
constexpr RECT kScreen{0, 0, 240, 320};

// What happened, with its virtual time relative to the start of the run.
std::vector<std::string> g_events;
// Subtracted from the clock in Note, so traces compare equal whatever the clock shows when a run
// begins.
uint64_t g_start = 0;
HWND g_window = 0;

void Note(const std::string& what) { g_events.push_back(std::to_string(ce::sim::NowMs() - g_start) + " " + what); }

// With 5 rounds it notes at 0, 100, 200, 300 and 400 ms and ends at 500. The 42 comes back to
// RunOnce as the exit code.
DWORD SleepyWorker(void* param) {
  int rounds = *static_cast<int*>(param);
  for (int i = 0; i < rounds; i++) {
    Note("worker " + std::to_string(i));
    Sleep(100);
  }
  Note("worker ends");
  PostMessageW(g_window, WM_USER, 0, 0);
  return 42;
}

std::vector<std::string> RunOnce() {
  MsgTrace trace;
  g_events.clear();
  g_start = ce::sim::NowMs();
  g_window = trace.Create("ui", WS_POPUP, kScreen);
  trace.handler = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_TIMER) Note("tick");
    if (msg == WM_USER) Note("worker's message");
    return std::nullopt;
  };
  // Set before the worker exists, so its ticks fall at 250, 500, 750 and 1000, and the one at 500
  // meets the worker's end.
  SetTimer(g_window, 1, 250, nullptr);
  int rounds = 5;
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, SleepyWorker, &rounds, 0, &id);
  EXPECT_NE(h, 0u);
  Note("created");
  // Long enough for the worker to end, and it includes the tick due exactly at 1000.
  ce::sim::Advance(1000);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(h));
  return g_events;
}

TEST(ThreadSim, AdvanceRunsTimerAndWorkerInTimeOrder) {
  std::vector<std::string> want = {
      "0 worker 0",  // the worker runs at once, until it first sleeps
      "0 created",   "100 worker 1", "200 worker 2", "250 tick", "300 worker 3", "400 worker 4",
      "500 tick",    "500 worker ends",  // at one instant the UI's timer goes before the worker
      "500 worker's message", "750 tick", "1000 tick",
  };
  EXPECT_EQ(RunOnce(), want);
}

TEST(ThreadSim, EveryRunGivesTheSameTrace) {
  auto first = RunOnce();
  // Counting the first, three runs are compared; state left behind by one run would show up as a
  // difference in the next.
  for (int i = 0; i < 2; i++) EXPECT_EQ(RunOnce(), first) << "run " << i + 2;
}

DWORD ClearsItsSlot(void* param) {
  *static_cast<DWORD*>(param) = 0;  // like the connect worker's failure path
  return 0;
}

TEST(ThreadSim, IdentifierIsWrittenBeforeTheThreadRuns) {
  MsgTrace trace;
  DWORD slot = 7;
  // The same variable is the thread's parameter and the place for its identifier. The worker runs
  // inside this call, so an identifier stored afterwards would overwrite its 0.
  HANDLE h = CreateThread(nullptr, 0, ClearsItsSlot, &slot, 0, &slot);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(slot, 0u);  // the thread's own write came after the identifier
  DWORD a = 0, b = 0;
  HANDLE h1 = CreateThread(nullptr, 0, ClearsItsSlot, &slot, 0, &a);
  HANDLE h2 = CreateThread(nullptr, 0, ClearsItsSlot, &slot, 0, &b);
  EXPECT_NE(a, b);
  for (DWORD id : {a, b, GetCurrentThreadId()}) {
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, 1000u);
  }
  for (HANDLE x : {h, h1, h2}) EXPECT_TRUE(CloseHandle(x));
  // The handle was closed in the loop above, so a second close is refused.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(CreateThread(nullptr, 0, ClearsItsSlot, &slot, 4 /* suspended */, nullptr), 0u);
}

DWORD SleepsFor(void* param) {
  Sleep(*static_cast<DWORD*>(param));
  return 5;
}

TEST(ThreadSim, WaitingOnAThread) {
  MsgTrace trace;
  struct Case {
    DWORD sleep, wait, result;
    uint64_t elapsed;
  } cases[] = {
      {INFINITE, INFINITE, WAIT_FAILED, 0},  // nothing could ever end the wait
      {500, INFINITE, WAIT_OBJECT_0, 500},
      {500, 100, WAIT_TIMEOUT, 100},
      {500, 0, WAIT_TIMEOUT, 0},
      {0, INFINITE, WAIT_OBJECT_0, 1},  // Sleep(0) still lets a millisecond pass
  };
  for (const auto& c : cases) {
    // A worker whose wait timed out outlives this variable. That works because it reads the value
    // during CreateThread, before its sleep begins.
    DWORD sleep = c.sleep;
    HANDLE h = CreateThread(nullptr, 0, SleepsFor, &sleep, 0, nullptr);
    uint64_t start = ce::sim::NowMs();
    EXPECT_EQ(WaitForSingleObject(h, c.wait), c.result) << c.sleep << "/" << c.wait;
    EXPECT_EQ(ce::sim::NowMs() - start, c.elapsed) << c.sleep << "/" << c.wait;
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    // The thread's own 5 appears only if the wait saw it end; after a timeout or a failed wait it
    // is still running.
    EXPECT_EQ(code, c.result == WAIT_OBJECT_0 ? 5u : STILL_ACTIVE);
    CloseHandle(h);
  }
  EXPECT_EQ(WaitForSingleObject(HANDLE(0x4242), 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

DWORD WaitsForAnother(void* param) {
  HANDLE other = *static_cast<HANDLE*>(param);
  Note("waiter starts");
  DWORD r = WaitForSingleObject(other, INFINITE);
  Note(r == WAIT_OBJECT_0 ? "waiter done" : "waiter failed");
  return 0;
}

DWORD SleepsThenNotes(void* param) {
  Sleep(*static_cast<DWORD*>(param));
  Note("sleeper done");
  return 0;
}

TEST(ThreadSim, WorkerWaitsForWorker) {
  MsgTrace trace;
  g_events.clear();
  g_start = ce::sim::NowMs();
  DWORD ms = 300;
  // Must be created first: the waiter starts at once and reads this handle. The worker ends at
  // 300, and the waiter resumes in the same millisecond.
  HANDLE sleeper = CreateThread(nullptr, 0, SleepsThenNotes, &ms, 0, nullptr);
  HANDLE waiter = CreateThread(nullptr, 0, WaitsForAnother, &sleeper, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"0 waiter starts", "300 sleeper done", "300 waiter done"}));
  CloseHandle(sleeper);
  CloseHandle(waiter);
}

TEST(ThreadSim, UiSleepRunsWorkersButNoMessages) {
  MsgTrace trace;
  g_events.clear();
  g_start = ce::sim::NowMs();
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  trace.Record({WM_TIMER});
  SetTimer(a, 1, 50, nullptr);
  DWORD ms = 120;
  HANDLE h = CreateThread(nullptr, 0, SleepsThenNotes, &ms, 0, nullptr);
  // The timer falls due at 50, 100, 150 and 200 during this sleep, but no message is delivered,
  // while the worker wakes at 120 and runs.
  Sleep(200);
  EXPECT_EQ(g_events, std::vector<std::string>{"120 sleeper done"});
  EXPECT_EQ(ce::sim::NowMs() - g_start, 200u);
  EXPECT_TRUE(trace.records.empty());
  ce::sim::RunPending();
  EXPECT_EQ(trace.records.size(), 1u);  // the missed ticks come as one
  CloseHandle(h);
}

}  // namespace
