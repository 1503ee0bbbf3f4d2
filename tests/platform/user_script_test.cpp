// Scripts on the simulated device: the script runs on a driver thread while
// the UI thread runs the real (nested) message loops, one at a time.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ce/thread.h"
#include "support/msg_trace.h"

namespace {

constexpr RECT kScreen{0, 0, 240, 320};

void RunLoop() {
  MSG m;
  while (GetMessageW(&m, 0, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

TEST(UserScript, TapOpensModalLoopWhileTimeGoesOn) {
  MsgTrace trace;
  HWND item = 0, dialog = 0;
  bool dialogOpen = false;
  bool closed = false;
  int ticks = 0;
  DWORD uiThread = GetCurrentThreadId();
  trace.handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_TIMER && h == item) ticks++;
    if (msg == WM_LBUTTONDOWN && h == item) {
      // A modal "dialog": its own window and its own loop until it is closed.
      dialog = trace.Create("dialog", WS_POPUP | WS_VISIBLE, RECT{0, 100, 240, 200});
      dialogOpen = true;
      MSG m;
      while (!closed && GetMessageW(&m, 0, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      DestroyWindow(dialog);
      dialogOpen = false;
      return 0;
    }
    if (msg == WM_LBUTTONDOWN && h == dialog) closed = true;
    return std::nullopt;
  };
  trace.Record({WM_LBUTTONDOWN, WM_LBUTTONUP});
  ce::sim::RunScript(
      [&] {
        item = trace.Create("item", WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 24});
        SetTimer(item, 1, 1000, nullptr);
        RunLoop();
      },
      [&] {
        ce::sim::Advance(2500);
        ce::sim::OnUi([&] { EXPECT_EQ(ticks, 2); });
        ce::sim::Tap(10, 10);  // returns with the dialog's loop waiting
        EXPECT_TRUE(dialogOpen);
        ce::sim::Advance(3000);  // the item keeps ticking under the dialog
        bool onUi = false;
        ce::sim::OnUi([&] {
          EXPECT_EQ(GetCurrentThreadId(), uiThread);
          EXPECT_EQ(ticks, 5);
          onUi = true;
        });
        EXPECT_TRUE(onUi);
        EXPECT_NE(GetCurrentThreadId(), uiThread);
        ce::sim::Tap(10, 150);  // on the dialog: it closes
        EXPECT_FALSE(dialogOpen);
        ce::sim::Advance(1000);
      });
  EXPECT_EQ(ticks, 6);
  // The pen-up of the first tap comes inside the dialog's loop; the second
  // tap's pen-up finds no window once the dialog has closed.
  EXPECT_SEQUENCE(trace, {{"item", WM_LBUTTONDOWN}, {"item", WM_LBUTTONUP}, {"dialog", WM_LBUTTONDOWN}});
}

TEST(UserScript, OnUiCanOpenALoopAndTheScriptDrivesIt) {
  MsgTrace trace;
  bool inLoop = false, left = false, done = false;
  HWND a = 0;
  trace.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_USER) done = true;
    return std::nullopt;
  };
  ce::sim::RunScript([&] { a = trace.Create("a", WS_POPUP, kScreen); },
                     [&] {
                       ce::sim::OnUi([&] {
                         inLoop = true;
                         MSG m;
                         while (!done && GetMessageW(&m, 0, 0, 0) > 0) DispatchMessageW(&m);
                         left = true;
                       });
                       EXPECT_TRUE(inLoop);
                       EXPECT_FALSE(left);  // OnUi came back while its loop waits
                       PostMessageW(a, WM_USER, 0, 0);
                       ce::sim::RunPending();
                       EXPECT_TRUE(left);
                     });
}

DWORD PostsEvery100(void* param) {
  HWND target = *static_cast<HWND*>(param);
  for (int i = 0; i < 3; i++) {
    Sleep(100);
    PostMessageW(target, WM_USER, WPARAM(i), 0);
  }
  return 0;
}

TEST(UserScript, WorkerRunsOnTheSameTimelineAsTheScript) {
  MsgTrace trace;
  HWND a = 0;
  HANDLE worker = 0;
  trace.Record({WM_USER});
  ce::sim::RunScript(
      [&] {
        a = trace.Create("a", WS_POPUP, kScreen);
        worker = CreateThread(nullptr, 0, PostsEvery100, &a, 0, nullptr);
      },
      [&] {
        ce::sim::Advance(150);
        EXPECT_EQ(trace.records.size(), 1u);
        ce::sim::Advance(150);
        EXPECT_EQ(trace.records.size(), 3u);
      });
  EXPECT_SEQUENCE(trace, {{"a", WM_USER, kWParam, 0}, {"a", WM_USER, kWParam, 1}, {"a", WM_USER, kWParam, 2}});
  CloseHandle(worker);
}

TEST(UserScript, EndOfScriptEndsTheUiLoopAndErrorsComeBack) {
  MsgTrace trace;
  bool loopEnded = false;
  ce::sim::RunScript(
      [&] {
        trace.Create("a", WS_POPUP, kScreen);
        RunLoop();
        loopEnded = true;
      },
      [] {});
  EXPECT_TRUE(loopEnded);
  EXPECT_FALSE(ce::sim::ScriptRunning());
  EXPECT_THROW(ce::sim::RunScript([] {}, [] { throw std::runtime_error("script failed"); }), std::runtime_error);
  // The device is usable again afterwards.
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
}

}  // namespace
