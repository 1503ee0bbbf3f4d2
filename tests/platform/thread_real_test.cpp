// Threads and the message loop on the real device: real threads, a loop that
// blocks until a message is posted or a timer falls due, and messages sent
// to the UI thread from a worker. No test depends on how long anything takes.
#include <gtest/gtest.h>

#include <atomic>

#include "ce/device.h"
#include "ce/files.h"
#include "ce/thread.h"
#include "support/device_fixture.h"
#include "support/msg_trace.h"

namespace {

constexpr RECT kScreen{0, 0, 240, 320};

class RealDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    BootOnFreshFolder(ce::device::Kind::Real, "real", &root_);
  }
  void TearDown() override {
    ShutDownAndRemove(root_);
  }
  std::string root_;
};

std::atomic<int> g_value{0};

DWORD SetsValue(void* param) {
  Sleep(5);
  g_value = *static_cast<int*>(param);
  return 7;
}

TEST_F(RealDevice, ThreadRunsAndIsWaitedFor) {
  int v = 99;
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, SetsValue, &v, 0, &id);
  ASSERT_NE(h, 0u);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(g_value.load(), 99);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(CloseHandle(h));
}

DWORD PostsAfterSleep(void* param) {
  Sleep(10);
  PostMessageW(*static_cast<HWND*>(param), WM_USER, 5, 0);
  return 0;
}

TEST_F(RealDevice, LoopWakesForAPostedMessageAndATimer) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  HANDLE h = CreateThread(nullptr, 0, PostsAfterSleep, &a, 0, nullptr);
  MSG m;
  ASSERT_EQ(GetMessageW(&m, 0, 0, 0), TRUE);  // blocks until the worker posts
  EXPECT_EQ(m.message, UINT(WM_USER));
  EXPECT_EQ(m.wParam, 5u);
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
  SetTimer(a, 3, 10, nullptr);
  ASSERT_EQ(GetMessageW(&m, 0, 0, 0), TRUE);  // blocks until the timer is due
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  EXPECT_EQ(m.wParam, 3u);
  KillTimer(a, 3);
}

struct SendJob {
  HWND target;
  LRESULT result;
};

DWORD SendsToUi(void* param) {
  auto* job = static_cast<SendJob*>(param);
  job->result = SendMessageW(job->target, WM_USER + 1, 20, 22);
  PostMessageW(job->target, WM_USER + 2, 0, 0);
  return 0;
}

TEST_F(RealDevice, MessageSentFromAWorkerRunsOnTheUiThread) {
  MsgTrace trace;
  DWORD uiThread = GetCurrentThreadId();
  DWORD handledOn = 0;
  trace.handler = [&](HWND, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (msg == WM_USER + 1) {
      handledOn = GetCurrentThreadId();
      return LRESULT(w + WPARAM(l));
    }
    return std::nullopt;
  };
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  SendJob job{a, 0};
  HANDLE h = CreateThread(nullptr, 0, SendsToUi, &job, 0, nullptr);
  MSG m;
  while (GetMessageW(&m, 0, 0, 0) > 0) {
    DispatchMessageW(&m);
    if (m.message == WM_USER + 2) break;
  }
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
  EXPECT_EQ(handledOn, uiThread);
  EXPECT_EQ(job.result, 42);
}

}  // namespace
