// The input source of the real device's message loop (what the SDL window
// installs): an idle loop waits in it, limited by the next timer, and a
// change made by another thread wakes it. No test depends on how long
// anything takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "../../platform/user/screen.h"
#include "ce/device.h"
#include "ce/files.h"
#include "ce/thread.h"
#include "support/device_fixture.h"
#include "support/msg_trace.h"

namespace {

constexpr RECT kScreen{0, 0, 240, 320};

// A stand-in for a window system's event wait.
struct FakeSource {
  std::mutex mu;
  std::condition_variable cv;
  bool woken = false;
  std::vector<uint64_t> waits;             // the limit of every wait
  std::vector<std::thread::id> wakers;     // the thread of every wake-up
};
FakeSource* g_fake = nullptr;

void FakeWait(uint64_t ms) {
  std::unique_lock lk(g_fake->mu);
  g_fake->waits.push_back(ms);
  auto woken = [] { return g_fake->woken; };
  if (ms == UINT64_MAX) g_fake->cv.wait(lk, woken);
  else g_fake->cv.wait_for(lk, std::chrono::milliseconds(ms), woken);
  g_fake->woken = false;
}

void FakeWake() {
  std::lock_guard lk(g_fake->mu);
  g_fake->wakers.push_back(std::this_thread::get_id());
  g_fake->woken = true;
  g_fake->cv.notify_all();
}

class InputSource : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BootOnFreshFolder(ce::device::Kind::Real, "source", &root_));
    g_fake = &fake_;
    ce::screen::SetInputSource({FakeWait, FakeWake});
  }
  void TearDown() override {
    ce::screen::SetInputSource({});
    g_fake = nullptr;
    ShutDownAndRemove(root_);
  }
  size_t Waits() {
    std::lock_guard lk(fake_.mu);
    return fake_.waits.size();
  }
  FakeSource fake_;
  std::string root_;
};

TEST_F(InputSource, IdleLoopWaitsThereNoLongerThanTheNextTimer) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  SetTimer(a, 3, 40, nullptr);
  MSG m;
  do ASSERT_EQ(GetMessageW(&m, 0, 0, 0), TRUE);
  while (m.message != WM_TIMER);
  KillTimer(a, 3);
  std::lock_guard lk(fake_.mu);
  ASSERT_FALSE(fake_.waits.empty());
  for (uint64_t ms : fake_.waits) EXPECT_LE(ms, 40u);
}

DWORD PostsAfterSleep(void* param) {
  Sleep(10);
  PostMessageW(*static_cast<HWND*>(param), WM_USER, 5, 0);
  return 0;
}

TEST_F(InputSource, PostFromAnotherThreadWakesAnUnlimitedWait) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  MSG m;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);  // the creation's paint
  DWORD worker = 0;
  HANDLE h = CreateThread(nullptr, 0, PostsAfterSleep, &a, 0, &worker);
  ASSERT_EQ(GetMessageW(&m, 0, 0, 0), TRUE);  // only the worker's wake-up can end the wait
  EXPECT_EQ(m.message, UINT(WM_USER));
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
  std::lock_guard lk(fake_.mu);
  ASSERT_FALSE(fake_.waits.empty());
  EXPECT_EQ(fake_.waits.front(), UINT64_MAX);
  EXPECT_NE(std::find_if(fake_.wakers.begin(), fake_.wakers.end(),
                         [](std::thread::id t) { return t != std::this_thread::get_id(); }),
            fake_.wakers.end());
}

TEST_F(InputSource, RemovedSourceLeavesThePlainWait) {
  ce::screen::SetInputSource({});
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  SetTimer(a, 3, 10, nullptr);
  MSG m;
  do ASSERT_EQ(GetMessageW(&m, 0, 0, 0), TRUE);
  while (m.message != WM_TIMER);
  KillTimer(a, 3);
  EXPECT_EQ(Waits(), 0u);
}

DWORD WaitsForPost(void* param) {
  // This thread runs no windows: it never waits in the UI thread's source.
  EXPECT_FALSE(ce::screen::WaitForInput(0));
  *static_cast<bool*>(param) = true;
  return 0;
}

TEST_F(InputSource, OnlyTheInstallingThreadWaitsInIt) {
  bool ran = false;
  HANDLE h = CreateThread(nullptr, 0, WaitsForPost, &ran, 0, nullptr);
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
  EXPECT_TRUE(ran);
  EXPECT_EQ(Waits(), 0u);
  EXPECT_TRUE(ce::screen::WaitForInput(0));
  EXPECT_EQ(Waits(), 1u);
}

}  // namespace
