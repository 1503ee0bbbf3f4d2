// Windows and classes: the messages of creation and destruction in Win32
// order, geometry, window longs, texts and classes.
#include <gtest/gtest.h>

#include "platform/gdi/surface.h"
#include "support/msg_trace.h"

namespace {

// Follows windows from creation through moves, showing and window longs to destruction, and
// classes from registration to removal. Message order is checked by letting MsgTrace record what a
// window receives and comparing that with an expected list; other results are read back through
// the matching getters and GetLastError. Creation messages arrive inside the create call, so a
// handler that is to see WM_CREATE has to be set before it. The one test that changes the screen
// size sets 240 by 320 again at its end.
constexpr RECT kScreen{0, 0, 240, 320};

TEST(UserWindows, CreationSendsNcCreateCreateSizeMoveAndShow) {
  MsgTrace trace;
  void* param = &trace;
  void* seen[2] = {};
  trace.handler = [&](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    // lp points to a CREATESTRUCTW only for these two messages; msg is tested first so that cs is
    // not read for others. The comparison with param leaves out host, which is created while this
    // handler is already set.
    if ((msg != WM_NCCREATE && msg != WM_CREATE) || cs->lpCreateParams != param) return std::nullopt;
    if (msg == WM_NCCREATE) seen[0] = cs->lpCreateParams;
    if (msg == WM_CREATE) {
      seen[1] = cs->lpCreateParams;
      EXPECT_EQ(cs->cx, 200);
      EXPECT_EQ(cs->cy, 24);
      EXPECT_EQ(cs->x, 0);
      EXPECT_EQ(std::u16string(cs->lpszName), u"TodayWindowClassToToNorvane");
      return 1;  // what the item answers; anything but -1 goes on
    }
    return std::nullopt;
  };
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &MsgTrace::Proc;
  wc.lpszClassName = u"TodayWindowClassToToNorvane";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND host = trace.Create("host", WS_POPUP | WS_VISIBLE, kScreen);
  HWND item = CreateWindowExW(0, u"TodayWindowClassToToNorvane", u"TodayWindowClassToToNorvane",
                              WS_CHILD | WS_VISIBLE, 0, 0, 200, 24, host, 0, 0, param);
  ASSERT_NE(item, 0u);
  // The handle is known only after its creation messages have been recorded, so the name is
  // attached afterwards, in time for the comparison.
  trace.Name(item, "item");
  EXPECT_SEQUENCE(trace, {{"item", WM_NCCREATE},
                          {"item", WM_CREATE},
                          {"item", WM_SIZE, kWParam | kLParam, SIZE_RESTORED, MAKELPARAM(200, 24)},
                          {"item", WM_MOVE, kLParam, 0, MAKELPARAM(0, 0)},
                          {"item", WM_SHOWWINDOW, kWParam, TRUE}});
  EXPECT_EQ(seen[0], param);
  EXPECT_EQ(seen[1], param);
  EXPECT_TRUE(IsWindowVisible(item));
  EXPECT_EQ(GetParent(item), host);
  WCHAR text[64];
  EXPECT_EQ(GetWindowTextW(item, text, 64), 27);
  EXPECT_EQ(std::u16string(text), u"TodayWindowClassToToNorvane");
}

TEST(UserWindows, CreateAnswerMinusOneDestroysTheWindow) {
  MsgTrace trace;
  trace.handler = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_CREATE) return -1;
    return std::nullopt;
  };
  EXPECT_EQ(trace.Create("a", WS_POPUP | WS_VISIBLE, kScreen, 0, 0, true), 0u);
  // Creation stops at WM_CREATE: no WM_SIZE, WM_MOVE or WM_SHOWWINDOW follows, even though the
  // style asks for a visible window.
  ASSERT_EQ(trace.records.size(), 4u);
  EXPECT_EQ(trace.records[1].message, UINT(WM_CREATE));
  EXPECT_EQ(trace.records[2].message, UINT(WM_DESTROY));
  EXPECT_EQ(trace.records[3].message, UINT(WM_NCDESTROY));
  EXPECT_FALSE(IsWindow(trace.records[0].hwnd));
}

TEST(UserWindows, CreationErrors) {
  MsgTrace trace;
  struct Case {
    LPCWSTR cls;
    DWORD style;
    HWND parent;
    DWORD error;
  } cases[] = {
      {u"NoSuchClass", WS_POPUP, 0, ERROR_CANNOT_FIND_WND_CLASS},
      {u"TraceWindow", WS_CHILD, 0, ERROR_TLW_WITH_WSCHILD},
      {u"TraceWindow", WS_CHILD, HWND(0x1234567), ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, c.cls, u"", c.style, 0, 0, 10, 10, c.parent, 0, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Class names are matched without regard to case.
  EXPECT_NE(CreateWindowExW(0, u"tracewindow", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr), 0u);
}

TEST(UserWindows, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
  MsgTrace trace;
  HWND top = trace.Create("top", WS_POPUP | WS_VISIBLE, kScreen);
  HWND c1 = trace.Create("c1", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, top);
  HWND g1 = trace.Create("g1", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, c1);
  HWND c2 = trace.Create("c2", WS_CHILD | WS_VISIBLE, RECT{50, 0, 100, 50}, top);
  // With WS_POPUP the last argument makes top the owner, not the parent, so popup is destroyed as
  // a whole before top gets WM_DESTROY.
  HWND popup = trace.Create("popup", WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10}, top);
  ce::sim::RunPending();
  trace.Record({WM_DESTROY, WM_NCDESTROY});
  EXPECT_TRUE(DestroyWindow(top));
  // WM_DESTROY walks down the tree, each window before its children and c1's branch before c2. For
  // top and its descendants WM_NCDESTROY runs in exactly the opposite order, so a parent ends
  // after its children.
  EXPECT_SEQUENCE(trace, {{"popup", WM_DESTROY},  // owned windows go first
                          {"popup", WM_NCDESTROY},
                          {"top", WM_DESTROY},
                          {"c1", WM_DESTROY},
                          {"g1", WM_DESTROY},
                          {"c2", WM_DESTROY},
                          {"c2", WM_NCDESTROY},
                          {"g1", WM_NCDESTROY},
                          {"c1", WM_NCDESTROY},
                          {"top", WM_NCDESTROY}});
  for (HWND h : {top, c1, g1, c2, popup}) EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(UserWindows, DestroyingAChildDuringItsOwnDestroyIsHarmless) {
  MsgTrace trace;
  HWND top = trace.Create("top", WS_POPUP, kScreen);
  HWND child = trace.Create("child", WS_CHILD, RECT{0, 0, 10, 10}, top);
  trace.handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_DESTROY) {
      // h is already being destroyed, so the nested call must not start over; if it sent
      // WM_DESTROY again, this handler would recurse without end.
      DestroyWindow(h);
      DestroyWindow(child);
      PostMessageW(child, WM_USER, 0, 0);
    }
    return std::nullopt;
  };
  EXPECT_TRUE(DestroyWindow(top));
  EXPECT_FALSE(IsWindow(child));
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
}

TEST(UserWindows, GeometryOfChildrenAndMoves) {
  MsgTrace trace;
  ce::sim::SetScreenSize(480, 640);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 640);
  HWND top = trace.Create("top", WS_POPUP | WS_VISIBLE, RECT{10, 20, 490, 660});
  HWND child = trace.Create("child", WS_CHILD | WS_VISIBLE, RECT{5, 6, 105, 40}, top);
  RECT r;
  ASSERT_TRUE(GetClientRect(child, &r));
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 34);
  ASSERT_TRUE(GetWindowRect(child, &r));
  // 10 + 5 across and 20 + 6 down: the child's position counts from top's client corner. The point
  // (1, 2) then lands at (16, 28).
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.top, 26);
  POINT p{1, 2};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 16);
  EXPECT_EQ(p.y, 28);
  ScreenToClient(child, &p);
  EXPECT_EQ(p.x, 1);
  trace.Record({WM_MOVE, WM_SIZE});
  EXPECT_TRUE(MoveWindow(child, 0, 30, 480, 34, TRUE));
  EXPECT_TRUE(MoveWindow(child, 0, 30, 480, 34, TRUE));  // unchanged: no messages
  EXPECT_TRUE(SetWindowPos(top, 0, 0, 0, 400, 600, SWP_NOMOVE | SWP_NOZORDER));
  EXPECT_SEQUENCE(trace, {{"child", WM_MOVE, kLParam, 0, MAKELPARAM(0, 30)},
                          {"child", WM_SIZE, kLParam, 0, MAKELPARAM(480, 34)},
                          {"top", WM_SIZE, kLParam, 0, MAKELPARAM(400, 600)}});
  // A child has no surface of its own and shares that of top. The same pointer is read again after
  // the later moves, which works only while resizing keeps the Surface object in place.
  const ce::gdi::Surface* s = ce::sim::WindowSurface(child);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s, ce::sim::WindowSurface(top));
  EXPECT_EQ(s->width, 400);
  EXPECT_EQ(s->height, 600);
  // Wild geometry is bounded: no overflow, no giant surface.
  EXPECT_TRUE(MoveWindow(top, 0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 10, TRUE));
  EXPECT_TRUE(MoveWindow(child, 0x7FFFFFFF, 0, 0x7FFFFFFF, 10, TRUE));
  ASSERT_TRUE(GetWindowRect(child, &r));
  // Positions are held to 65536 and sizes to 4096: top's 65536 plus the child's 65536 gives
  // 131072.
  EXPECT_EQ(r.left, 2 * 65536);
  EXPECT_EQ(r.right - r.left, 4096);
  EXPECT_EQ(s->width, 4096);
  EXPECT_TRUE(MoveWindow(top, 0, 0, -5, -5, TRUE));
  EXPECT_EQ(s->width, 0);
  ce::sim::SetScreenSize(240, 320);
}

TEST(UserWindows, ShowAndHide) {
  MsgTrace trace;
  HWND top = trace.Create("top", WS_POPUP, kScreen);
  HWND child = trace.Create("child", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, top);
  EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
  trace.Record({WM_SHOWWINDOW});
  // ShowWindow returns whether the window was visible before, not whether it worked: FALSE here,
  // TRUE in the next call, which changes nothing and sends no second WM_SHOWWINDOW.
  EXPECT_FALSE(ShowWindow(top, SW_SHOWNORMAL));
  EXPECT_TRUE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(child, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_SEQUENCE(trace, {{"top", WM_SHOWWINDOW, kWParam, TRUE}, {"child", WM_SHOWWINDOW, kWParam, FALSE}});
}

TEST(UserWindows, WindowLongs) {
  MsgTrace trace;  // its class has 16 extra bytes
  HWND a = trace.Create("a", WS_POPUP, kScreen, 0, 0, false, WS_EX_TOPMOST);
  struct Case {
    int index;
    LONG value;
  } cases[] = {{GWL_USERDATA, 0x12345678}, {DWL_MSGRESULT, -1}, {DWL_USER, 77}, {12, 5}, {GWL_ID, 9}};
  for (const auto& c : cases) {
    // The return value is the previous one, 0 for a slot not yet written. Index 12 is the last
    // that fits, as bytes 12 to 15 end the 16 extra bytes.
    EXPECT_EQ(SetWindowLongW(a, c.index, c.value), 0) << c.index;
    EXPECT_EQ(GetWindowLongW(a, c.index), c.value) << c.index;
  }
  EXPECT_EQ(GetWindowLongW(a, GWL_STYLE), LONG(WS_POPUP));
  EXPECT_EQ(GetWindowLongW(a, GWL_EXSTYLE), LONG(WS_EX_TOPMOST));
  // Needs more than 32 bits, so a slot cut to a LONG would show. At offset 8 it fills bytes 8 to
  // 15 and overwrites the value stored at 12 above.
  LONG_PTR big = LONG_PTR(0x123456789abcLL);
  SetWindowLongPtrW(a, GWLP_USERDATA, big);
  EXPECT_EQ(GetWindowLongPtrW(a, GWLP_USERDATA), big);
  SetWindowLongPtrW(a, 8, big);
  EXPECT_EQ(GetWindowLongPtrW(a, 8), big);
  // 13 would need bytes 13 to 16, one too many, and 16 starts past the end. GWL_WNDPROC is refused
  // because a pointer may not fit in a LONG; the call at the end reads it at full width.
  for (int bad : {13, 16, 100, -100, GWL_WNDPROC}) {
    SetLastError(0);
    EXPECT_EQ(GetWindowLongW(a, bad), 0) << bad;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX)) << bad;
  }
  EXPECT_NE(GetWindowLongPtrW(a, GWLP_WNDPROC), 0);
}

TEST(UserWindows, ClassesRegisterOnceAndOutliveNoWindow) {
  MsgTrace trace;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"Item";
  wc.hInstance = 5;
  EXPECT_NE(RegisterClassW(&wc), 0);
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
  HWND w = CreateWindowExW(0, u"ITEM", u"", WS_POPUP, 0, 0, 1, 1, 0, 0, 5, nullptr);
  ASSERT_NE(w, 0u);
  // A class cannot go while a window uses it, so w has to be destroyed before the call with the
  // same instance succeeds.
  EXPECT_FALSE(UnregisterClassW(u"Item", 5));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(w);
  EXPECT_FALSE(UnregisterClassW(u"Item", 6));  // another module's class of that name does not exist
  EXPECT_TRUE(UnregisterClassW(u"item", 5));
  EXPECT_FALSE(UnregisterClassW(u"Item", 5));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST(UserWindows, TextsAndSiblings) {
  MsgTrace trace;
  HWND top = trace.Create("top", WS_POPUP, kScreen);
  HWND a = trace.Create("a", WS_CHILD, RECT{0, 0, 1, 1}, top, 101);
  HWND b = trace.Create("b", WS_CHILD, RECT{0, 0, 1, 1}, top, 102);
  EXPECT_TRUE(SetWindowTextW(a, u"Hello"));
  WCHAR buf[4];
  // Room for three characters and the terminator; the stored text keeps all five, as the length
  // below shows.
  EXPECT_EQ(GetWindowTextW(a, buf, 4), 3);  // cut to the buffer, terminated
  EXPECT_EQ(std::u16string(buf), u"Hel");
  EXPECT_EQ(GetWindowTextLengthW(a), 5);
  EXPECT_EQ(GetDlgItem(top, 102), b);
  EXPECT_EQ(GetDlgCtrlID(a), 101);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);  // creation order
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), 0u);
}

}  // namespace
