// The UI thread's queue: message priorities, WM_PAINT and WM_TIMER
// coalescing, timer countdowns and intervals, quit, nested loops, input.
#include <gtest/gtest.h>

#include "ce/device.h"
#include "ce/thread.h"
#include "support/msg_trace.h"

namespace {

// Drives the UI thread's message queue on the virtual clock and checks which window gets which
// message, in what order and when. Windows are made through a MsgTrace, which keeps the message
// kinds named in Record. AdvanceClock moves time without delivering anything, RunPending delivers
// what is ready, and Advance does both as time passes, so a test picks whether messages pile up or
// are handled as they fall due. Where visible windows are involved, RunPending comes before Record
// to keep their first paint out of the trace.
constexpr RECT kScreen{0, 0, 240, 320};

TEST(UserMessages, PostedThenInputThenPaintThenTimer) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP | WS_VISIBLE, kScreen);
  ce::sim::RunPending();
  trace.Record({WM_USER, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_PAINT, WM_TIMER});
  // The sources are set off in the reverse of the expected order, timer first and posted messages
  // last, so the order seen must come from the kind of message and not from its age.
  SetTimer(a, 7, 50, nullptr);
  ce::sim::AdvanceClock(50);  // the timer is due, nothing pumped yet
  InvalidateRect(a, nullptr, FALSE);
  ce::sim::Tap(10, 10);
  PostMessageW(a, WM_USER, 1, 0);
  PostMessageW(a, WM_USER, 2, 0);
  ce::sim::RunPending();
  EXPECT_SEQUENCE(trace, {{"a", WM_USER, kWParam, 1},
                          {"a", WM_USER, kWParam, 2},
                          {"a", WM_LBUTTONDOWN},
                          {"a", WM_LBUTTONUP},
                          {"a", WM_PAINT},
                          {"a", WM_TIMER, kWParam, 7}});
}

TEST(UserMessages, ManyInvalidationsGiveOnePaint) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP | WS_VISIBLE, kScreen);
  ce::sim::RunPending();
  trace.Record({WM_PAINT});
  RECT r1{0, 0, 10, 10}, r2{50, 60, 70, 80};
  // Two separate areas, one of them given twice, still add up to a single pending paint.
  InvalidateRect(a, &r1, FALSE);
  InvalidateRect(a, &r2, FALSE);
  InvalidateRect(a, &r1, FALSE);
  ce::sim::RunPending();
  EXPECT_SEQUENCE(trace, {{"a", WM_PAINT}});
}

TEST(UserMessages, OneTimerMessagePendingPerTimer) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  HWND b = trace.Create("b", WS_POPUP, kScreen);
  trace.Record({WM_TIMER});
  // The first due times are 10, 10 and 20. The two equal ones come out in the order they were set,
  // and the slower timer follows.
  SetTimer(a, 1, 10, nullptr);
  SetTimer(b, 1, 10, nullptr);
  SetTimer(a, 2, 20, nullptr);
  ce::sim::AdvanceClock(1000);  // a hundred periods pass while nobody pumps
  ce::sim::RunPending();
  // Each timer ticks once, the longest-due first.
  EXPECT_SEQUENCE(trace, {{"a", WM_TIMER, kWParam, 1}, {"b", WM_TIMER, kWParam, 1}, {"a", WM_TIMER, kWParam, 2}});
}

TEST(UserMessages, RearmingRestartsTheCountdown) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  trace.Record({WM_TIMER});
  uint64_t start = ce::sim::NowMs();
  SetTimer(a, 1, 100, nullptr);
  ce::sim::Advance(60);
  // Replaces the timer due at 100 with one due at 160. At 120 nothing may have ticked, which would
  // fail if the old countdown had gone on; the next tick then comes a full period later, at 260.
  SetTimer(a, 1, 100, nullptr);
  ce::sim::Advance(60);
  EXPECT_TRUE(trace.records.empty());
  ce::sim::Advance(40);
  ASSERT_EQ(trace.records.size(), 1u);
  EXPECT_EQ(trace.records[0].time - start, 160u);
  ce::sim::Advance(100);
  ASSERT_EQ(trace.records.size(), 2u);
  EXPECT_EQ(trace.records[1].time - start, 260u);
}

TEST(UserMessages, TimerIntervalsAreClamped) {
  // Periods are held between 10 ms and 0x7FFFFFFF ms. UINT(-2000) is 4294965296, above the upper
  // limit, so it becomes the longest period and not a short one.
  struct Case {
    UINT elapse;
    uint64_t period;
  } cases[] = {
      {0, 10}, {1, 10}, {9, 10}, {10, 10}, {2000, 2000},
      {UINT(-2000), 0x7FFFFFFFu},  // a negative interval passed as unsigned
      {0xFFFFFFFFu, 0x7FFFFFFFu},
  };
  for (const auto& c : cases) {
    MsgTrace trace;
    HWND a = trace.Create("a", WS_POPUP, kScreen);
    trace.Record({WM_TIMER});
    uint64_t start = ce::sim::NowMs();
    ASSERT_EQ(SetTimer(a, 1, c.elapse, nullptr), 1u);
    // Jumps straight to the due time, so even the longest period, over 24 days, costs no real
    // waiting.
    ASSERT_TRUE(ce::sim::AdvanceToNextTimer());
    EXPECT_EQ(ce::sim::NowMs() - start, c.period) << "elapse " << c.elapse;
    ASSERT_EQ(trace.records.size(), 1u) << "elapse " << c.elapse;
    EXPECT_EQ(trace.records[0].time - start, c.period) << "elapse " << c.elapse;
  }
}

TEST(UserMessages, ZeroIntervalTimerTicksAtTheMinimumPace) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  trace.Record({WM_TIMER});
  SetTimer(a, 1, 0, nullptr);
  ce::sim::Advance(1000);
  // A period of 10 ms gives 1000 / 10 ticks, the last one exactly at the end of the advance.
  EXPECT_EQ(trace.records.size(), 100u);
}

TEST(UserMessages, KillTimerStopsTicks) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  trace.Record({WM_TIMER});
  SetTimer(a, 1, 100, nullptr);
  // Stops between ticks: 100 and 200 have passed and 300 has not, so the count must stay at 2
  // after the kill.
  ce::sim::Advance(250);
  EXPECT_TRUE(KillTimer(a, 1));
  // A timer can be killed once; the second call finds nothing, just like the identifier 99 that
  // was never set.
  EXPECT_FALSE(KillTimer(a, 1));
  EXPECT_FALSE(KillTimer(a, 99));
  ce::sim::Advance(1000);
  EXPECT_EQ(trace.records.size(), 2u);
  EXPECT_EQ(SetTimer(HWND(0x7777), 1, 100, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(UserMessages, TimerOfADestroyedWindowIsGone) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  SetTimer(a, 1, 100, nullptr);
  DestroyWindow(a);
  // False means that no timer is left to advance to, so destroying the window took its timer
  // along.
  EXPECT_FALSE(ce::sim::AdvanceToNextTimer());
}

TEST(UserMessages, PeekLeavesOrTakesAndQuitComesAfterPostedMessages) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  // Asked for before the message is posted, yet reported after it: quitting waits until the posted
  // messages are gone.
  PostQuitMessage(3);
  PostMessageW(a, WM_USER, 0, 0);
  MSG m;
  // Leaves the message in the queue, so the next call returns the same one and removes it.
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER));
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER));
  EXPECT_EQ(m.hwnd, a);
  // FALSE marks the quit message, and wParam carries the code given to PostQuitMessage. Reading it
  // uses it up, so the queue is empty afterwards.
  EXPECT_EQ(GetMessageW(&m, 0, 0, 0), FALSE);
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
}

TEST(UserMessages, FiltersSelectWindowAndRange) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  HWND b = trace.Create("b", WS_POPUP, kScreen);
  PostMessageW(a, WM_USER + 1, 0, 0);
  PostMessageW(b, WM_USER + 2, 0, 0);
  PostMessageW(0, WM_USER + 3, 0, 0);
  MSG m;
  // Takes the message for b although the one for a is ahead of it in the queue.
  ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 2));
  // The window value -1 selects messages posted to the thread with no window.
  ASSERT_TRUE(PeekMessageW(&m, HWND(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 3));
  // Only WM_USER + 1 is left, just below this range. The next call finds it because the upper end
  // of a range is included.
  EXPECT_FALSE(PeekMessageW(&m, 0, WM_USER + 2, WM_USER + 9, PM_REMOVE));
  ASSERT_TRUE(PeekMessageW(&m, 0, WM_USER, WM_USER + 1, PM_REMOVE));
  EXPECT_EQ(m.hwnd, a);
}

TEST(UserMessages, MessagesToADestroyedWindowAreDropped) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  HWND b = trace.Create("b", WS_POPUP, kScreen);
  trace.Record({WM_USER});
  // Already queued when its window is destroyed, and still never delivered.
  PostMessageW(a, WM_USER, 1, 0);
  PostMessageW(b, WM_USER, 2, 0);
  DestroyWindow(a);
  EXPECT_FALSE(PostMessageW(a, WM_USER, 3, 0));
  EXPECT_EQ(SendMessageW(a, WM_USER, 4, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  // A message copied out before its window went away can reach DispatchMessageW late; it gives 0
  // and calls no window procedure.
  MSG stale{a, WM_USER, 5, 0, 0, {}};
  EXPECT_EQ(DispatchMessageW(&stale), 0);
  ce::sim::RunPending();
  EXPECT_SEQUENCE(trace, {{"b", WM_USER, kWParam, 2}});
}

// A test loop in the style of a modal dialog: pumps until `done`.
void ModalLoop(const bool* done) {
  MSG m;
  // The flag is tested before each GetMessageW, so the loop returns right after the dispatch that
  // set it and does not block for one more message. WM_QUIT ends it as well.
  while (!*done && GetMessageW(&m, 0, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

TEST(UserMessages, NestedLoopKeepsAnotherWindowsTimerTicking) {
  MsgTrace trace;
  HWND item = trace.Create("item", WS_POPUP, kScreen);
  HWND dialog = trace.Create("dialog", WS_POPUP, kScreen);
  trace.Record({WM_TIMER, WM_USER});
  bool done = false;
  int itemTicks = 0;
  trace.handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Only the other window's ticks are counted, and the third one lets the nested loop below
    // return.
    if (msg == WM_TIMER && h == item && ++itemTicks == 3) done = true;
    if (msg == WM_USER && h == dialog) {
      // Runs inside the dialog's own message handler, so until the flag is set this loop, and not
      // the outer Advance, delivers the ticks at 100, 200 and 300.
      ModalLoop(&done);
      return 0;
    }
    return std::nullopt;
  };
  SetTimer(item, 1, 100, nullptr);
  PostMessageW(dialog, WM_USER, 0, 0);  // opens the loop
  uint64_t start = ce::sim::NowMs();
  ce::sim::Advance(1000);
  // The dialog's message comes first, then ten ticks: three from the nested loop and seven from
  // the outer one.
  EXPECT_SEQUENCE(trace, {{"dialog", WM_USER},
                          {"item", WM_TIMER},
                          {"item", WM_TIMER},
                          {"item", WM_TIMER},
                          {"item", WM_TIMER},
                          {"item", WM_TIMER},
                          {"item", WM_TIMER},
                          {"item", WM_TIMER},
                          {"item", WM_TIMER},
                          {"item", WM_TIMER},
                          {"item", WM_TIMER}});
  // Record 0 is the dialog's message, so record 3 is the third tick.
  EXPECT_EQ(trace.records[3].time - start, 300u);  // the loop ended after the third tick
  // Time spent in the nested loop counts towards the 1000 ms, so the outer advance does not
  // overshoot.
  EXPECT_EQ(ce::sim::NowMs() - start, 1000u);
}

TEST(UserMessages, LoopWithNothingLeftToWaitForEnds) {
  MsgTrace trace;
  trace.Create("a", WS_POPUP, kScreen);
  MSG m;
  EXPECT_EQ(GetMessageW(&m, 0, 0, 0), FALSE);  // no timer, no thread: WM_QUIT instead of a hang
}

TEST(UserMessages, TapGoesToTheChildMostWindowUnderThePoint) {
  MsgTrace trace;
  // Starts at y = 20, so screen and client positions differ by 20 here, and by more inside the
  // children.
  HWND top = trace.Create("top", WS_POPUP | WS_VISIBLE, RECT{0, 20, 240, 320});
  trace.Create("left", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 50}, top, 1);
  HWND right = trace.Create("right", WS_CHILD | WS_VISIBLE, RECT{100, 0, 240, 50}, top, 2);
  trace.Create("inner", WS_CHILD | WS_VISIBLE, RECT{10, 10, 30, 30}, right, 3);
  trace.Create("hidden", WS_CHILD, RECT{0, 100, 240, 200}, top, 4);
  trace.Create("off", WS_CHILD | WS_VISIBLE | WS_DISABLED, RECT{0, 200, 240, 250}, top, 5);
  HWND over = trace.Create("over", WS_POPUP | WS_VISIBLE, RECT{200, 300, 240, 320});
  ce::sim::RunPending();
  trace.Record({WM_LBUTTONDOWN});
  // x and y are screen positions; cx and cy are relative to the window that gets the tap. For
  // "inner", (115, 35) is (115, 15) in "top", (15, 15) in "right" and (5, 5) in "inner". (99, 69)
  // is the last point of "left", as right and bottom edges lie outside; one further each way falls
  // to "top". A hidden or disabled child is passed over and its parent gets the tap.
  struct Case {
    int x, y;
    const char* window;
    int cx, cy;
  } cases[] = {
      {5, 25, "left", 5, 5},        {150, 25, "right", 50, 5},  {115, 35, "inner", 5, 5},
      {99, 69, "left", 99, 49},     {100, 70, "top", 100, 50},  {50, 150, "top", 50, 130},  // hidden child
      {50, 230, "top", 50, 210},    // disabled child
      {210, 310, "over", 10, 10},   // the window on top of the z-order
  };
  for (const auto& c : cases) {
    trace.Clear();
    ce::sim::PostInput({ce::sim::InputKind::PenDown, c.x, c.y});
    // Lifts the pen again so that the next case starts with it up.
    ce::sim::PostInput({ce::sim::InputKind::PenUp, c.x, c.y});
    ce::sim::RunPending();
    EXPECT_SEQUENCE(trace, {{c.window, WM_LBUTTONDOWN, kWParam | kLParam, MK_LBUTTON, MAKELPARAM(c.cx, c.cy)}});
  }
  (void)over;
  trace.Clear();
  ce::sim::Tap(5, 5);  // above the top window, on nothing
  ce::sim::RunPending();
  EXPECT_TRUE(trace.records.empty());
}

TEST(UserMessages, CaptureTakesEveryPenEvent) {
  MsgTrace trace;
  HWND top = trace.Create("top", WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 320});
  HWND menu = trace.Create("menu", WS_CHILD | WS_VISIBLE, RECT{100, 100, 200, 200}, top);
  ce::sim::RunPending();
  trace.Record({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, WM_CAPTURECHANGED});
  SetCapture(menu);
  EXPECT_EQ(GetCapture(), menu);
  // Lies outside the menu, which still gets it because of the capture. Its corner is at (100,
  // 100), so the position becomes (-90, -80).
  ce::sim::PostInput({ce::sim::InputKind::PenDown, 10, 20});
  ce::sim::PostInput({ce::sim::InputKind::PenMove, 110, 120});
  ce::sim::PostInput({ce::sim::InputKind::PenUp, 120, 130});
  ce::sim::RunPending();
  // No pump follows, so WM_CAPTURECHANGED must reach the window within this call.
  ReleaseCapture();
  EXPECT_SEQUENCE(trace, {{"menu", WM_LBUTTONDOWN, kWParam | kLParam, MK_LBUTTON, MAKELPARAM(-90, -80)},
                          {"menu", WM_MOUSEMOVE, kWParam | kLParam, MK_LBUTTON, MAKELPARAM(10, 20)},
                          {"menu", WM_LBUTTONUP, kWParam | kLParam, 0, MAKELPARAM(20, 30)},
                          {"menu", WM_CAPTURECHANGED}});
  // The position is packed into 16 bits, where -90 is 0xFFA6; the macro has to restore the sign,
  // or it would read 65446.
  EXPECT_EQ(GET_X_LPARAM(trace.records[0].lParam), -90);
  EXPECT_EQ(GetCapture(), 0u);
}

TEST(UserMessages, KeysGoToTheFocusWindowAndTranslateToCharacters) {
  MsgTrace trace;
  HWND top = trace.Create("top", WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 320});
  HWND edit = trace.Create("edit", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 20}, top);
  ce::sim::RunPending();
  trace.Record({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SETFOCUS, WM_KILLFOCUS});
  ce::sim::PostInput({ce::sim::InputKind::KeyDown, 0, 0, VK_RETURN});  // no focus: the top window
  ce::sim::RunPending();
  SetFocus(edit);
  // The key code is a capital letter, but with no shift key down it translates to a small 'a'.
  // That character arrives before the key-up, although the key-up was already queued.
  ce::sim::PostInput({ce::sim::InputKind::KeyDown, 0, 0, 'A'});
  ce::sim::PostInput({ce::sim::InputKind::KeyUp, 0, 0, 'A'});
  // Character input arrives as WM_CHAR alone, with no key-down or key-up around it.
  ce::sim::PostInput({ce::sim::InputKind::Char, 0, 0, u'\u00e9'});
  ce::sim::RunPending();
  // The old window hears of the loss before the new one hears of the gain, both without a pump.
  SetFocus(top);
  EXPECT_SEQUENCE(trace, {{"top", WM_KEYDOWN, kWParam, VK_RETURN},
                          {"top", WM_CHAR, kWParam, '\r'},
                          {"edit", WM_SETFOCUS},
                          {"edit", WM_KEYDOWN, kWParam, 'A'},
                          {"edit", WM_CHAR, kWParam, 'a'},
                          {"edit", WM_KEYUP, kWParam, 'A'},
                          {"edit", WM_CHAR, kWParam, 0xe9},
                          {"edit", WM_KILLFOCUS},
                          {"top", WM_SETFOCUS}});
  EXPECT_EQ(GetFocus(), top);
  // Destroying the window that has the focus leaves no window with it.
  DestroyWindow(top);
  EXPECT_EQ(GetFocus(), 0u);
}

int g_timerProcCalls = 0;
void CountingTimerProc(HWND, UINT msg, UINT_PTR, DWORD) {
  if (msg == WM_TIMER) g_timerProcCalls++;
}

TEST(UserMessages, TimerProcIsCalledInsteadOfTheWindow) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP, kScreen);
  trace.Record({WM_TIMER});
  // The counter is a global shared with the callback, so it starts from zero here.
  g_timerProcCalls = 0;
  SetTimer(a, 1, 100, CountingTimerProc);
  // With no window the call picks the identifier itself, and only this returned value can kill the
  // timer later.
  UINT_PTR threadTimer = SetTimer(0, 0, 100, CountingTimerProc);
  EXPECT_NE(threadTimer, 0u);
  ce::sim::Advance(300);
  // Two timers tick at 100, 200 and 300, which makes 6 calls; the window sees none of them.
  EXPECT_EQ(g_timerProcCalls, 6);
  EXPECT_TRUE(trace.records.empty());
  EXPECT_TRUE(KillTimer(0, threadTimer));
}

}  // namespace
