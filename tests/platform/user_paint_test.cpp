// Painting: update rectangles, the erase flag, where a child's drawing lands
// in its top-level's surface, the draw log's owner, composition and PNGs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "ce/gdi.h"
#include "ce/gdi_debug.h"
#include "platform/gdi/surface.h"
#include "support/msg_trace.h"
#include "support/png_compare.h"

namespace {

// Turns invalidated areas into paint messages and checks what reaches the window, its surface and
// the composed screen. The tests create windows, let ce::sim::RunPending deliver what waits, and
// then read the message records, the PAINTSTRUCT, surface pixels or the draw log. Where a test is
// about a later repaint, it drains the paint due from creation first and only then names the
// messages to record.
constexpr RECT kScreen{0, 0, 240, 320};

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(UserPaint, BeginPaintHandsOutTheUnionAndTheEraseFlag) {
  struct Case {
    const char* name;
    bool eraseFirst, eraseSecond;
    // The window's reply to WM_ERASEBKGND: non-zero means it erased the background itself, so
    // fErase comes back FALSE; zero leaves the erasing to the painter and fErase stays TRUE.
    LRESULT eraseAnswer;
    bool expectEraseMsg, expectFErase;
  } cases[] = {
      {"no erase", false, false, 0, false, false},
      {"erase kept from one call", true, false, 0, true, true},
      {"erased by the window", false, true, 1, true, false},
  };
  for (const auto& c : cases) {
    MsgTrace trace;
    HWND a = trace.Create("a", WS_POPUP | WS_VISIBLE, kScreen);
    ce::sim::RunPending();
    PAINTSTRUCT got{};
    trace.handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_ERASEBKGND) return c.eraseAnswer;
      if (msg == WM_PAINT) {
        BeginPaint(h, &got);
        EndPaint(h, &got);
        return 0;
      }
      return std::nullopt;
    };
    trace.Record({WM_PAINT, WM_ERASEBKGND});
    RECT r1{10, 10, 20, 20}, r2{100, 5, 110, 50};
    InvalidateRect(a, &r1, c.eraseFirst);
    InvalidateRect(a, &r2, c.eraseSecond);
    ce::sim::RunPending();
    // BeginPaint sends WM_ERASEBKGND from inside the WM_PAINT handler, so the erase message is
    // recorded second.
    std::vector<ExpectedMsg> want{{"a", WM_PAINT}};
    if (c.expectEraseMsg) want.push_back({"a", WM_ERASEBKGND});
    EXPECT_SEQUENCE(trace, want);
    // Smallest box around both rectangles: left min(10, 100), top min(10, 5), right max(20, 110),
    // bottom max(20, 50).
    EXPECT_TRUE(SameRect(got.rcPaint, RECT{10, 5, 110, 50})) << c.name;
    EXPECT_EQ(got.fErase, c.expectFErase ? TRUE : FALSE) << c.name;
    EXPECT_NE(got.hdc, 0u) << c.name;
  }
}

TEST(UserPaint, ValidateAndUpdateWindow) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP | WS_VISIBLE, kScreen);
  ce::sim::RunPending();
  trace.Record({WM_PAINT});
  InvalidateRect(a, nullptr, FALSE);
  ValidateRect(a, nullptr);
  ce::sim::RunPending();
  EXPECT_TRUE(trace.records.empty());
  RECT half{0, 0, 240, 160}, rest{0, 160, 240, 320}, u;
  InvalidateRect(a, nullptr, FALSE);
  // half spans the full width, so cutting it away leaves one plain rectangle, rows 160 to 319.
  ValidateRect(a, &half);
  ASSERT_TRUE(GetUpdateRect(a, &u, FALSE));
  EXPECT_TRUE(SameRect(u, rest));
  UpdateWindow(a);  // paints at once, without the queue
  EXPECT_SEQUENCE(trace, {{"a", WM_PAINT}});
  EXPECT_FALSE(GetUpdateRect(a, &u, FALSE));
  UpdateWindow(a);
  EXPECT_EQ(trace.records.size(), 1u);
}

TEST(UserPaint, HiddenWindowsGetNoPaintAndParentsRepaintTheirChildren) {
  MsgTrace trace;
  HWND top = trace.Create("top", WS_POPUP | WS_VISIBLE, kScreen);
  trace.Create("child", WS_CHILD | WS_VISIBLE, RECT{0, 100, 240, 124}, top);
  trace.Create("hidden", WS_CHILD, RECT{0, 0, 240, 24}, top);
  HWND hiddenTop = trace.Create("hiddenTop", WS_POPUP, kScreen);
  ce::sim::RunPending();
  trace.Record({WM_PAINT});
  InvalidateRect(hiddenTop, nullptr, TRUE);
  // Shares rows 110 to 123 with the child, so the child is painted too, after its parent; the
  // later rectangle starts at row 200, below the child, and reaches top alone.
  RECT band{0, 110, 240, 200};
  InvalidateRect(top, &band, FALSE);
  ce::sim::RunPending();
  EXPECT_SEQUENCE(trace, {{"top", WM_PAINT}, {"child", WM_PAINT}});
  RECT outside{0, 200, 240, 300};
  trace.Clear();
  InvalidateRect(top, &outside, FALSE);
  ce::sim::RunPending();
  EXPECT_SEQUENCE(trace, {{"top", WM_PAINT}});
}

TEST(UserPaint, WindowThatNeverValidatesIsNotAskedAgain) {
  MsgTrace trace;
  HWND a = trace.Create("a", WS_POPUP | WS_VISIBLE, kScreen);
  trace.handler = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_PAINT) return 0;  // no BeginPaint
    return std::nullopt;
  };
  trace.Record({WM_PAINT});
  InvalidateRect(a, nullptr, FALSE);
  // The window stays invalid here, and Windows would go on producing WM_PAINT for it; RunPending
  // must still return, with one WM_PAINT sent.
  ce::sim::RunPending();
  EXPECT_SEQUENCE(trace, {{"a", WM_PAINT}});
}

LRESULT FillRedProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_PAINT) return DefWindowProcW(h, msg, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT everything{-1000, -1000, 1000, 1000};  // clipped to the window
  FillRect(dc, &everything, red);
  DeleteObject(red);
  EndPaint(h, &ps);
  return 0;
}

TEST(UserPaint, ChildDrawsIntoItsTopLevelSurfaceClippedToItself) {
  MsgTrace trace;
  ce::gdi::EnableDrawLog(true);
  // Counted before the windows exist; the final comparison fails if a paint DC or the red brush
  // stays alive.
  size_t objects = ce::gdi::LiveObjectCount();
  HWND top = trace.Create("top", WS_POPUP | WS_VISIBLE, RECT{0, 30, 240, 320});
  HWND child = CreateTestWindow(FillRedProc, WS_CHILD | WS_VISIBLE, RECT{20, 10, 60, 34}, top);
  ASSERT_NE(child, 0u);
  ce::gdi::ClearDrawLog();
  ce::sim::RunPending();
  const ce::gdi::Surface* s = ce::sim::WindowSurface(top);
  ASSERT_NE(s, nullptr);
  // Coordinates count from the corner of top, not of the screen: (20, 10) is index 10 * 240 + 20 =
  // 2420. Red reads as 0xFF0000 here, while the COLORREF from RGB(255, 0, 0) keeps red in its
  // lowest byte.
  auto at = [&](int x, int y) { return s->pixels[size_t(y) * size_t(s->width) + size_t(x)] & 0xFFFFFFu; };
  struct Case {
    int x, y;
    bool red;
  } cases[] = {{20, 10, true}, {59, 33, true}, {19, 10, false}, {60, 10, false}, {20, 9, false}, {20, 34, false}};
  // The child covers columns 20 to 59 and rows 10 to 33, as right and bottom edges are exclusive;
  // the red points are two opposite corners and the others lie one pixel outside.
  for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y) == 0xFF0000u, c.red) << c.x << "," << c.y;
  auto log = ce::gdi::DrawLog(child);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().call, "FillRect");
  // The log goes by the window that drew, not by the surface that holds the pixels.
  EXPECT_TRUE(ce::gdi::DrawLog(top).empty());
  EXPECT_EQ(ce::gdi::LiveObjectCount(), objects);  // every paint DC was released
}

LRESULT FillBlueProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_PAINT) return DefWindowProcW(h, msg, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT r;
  GetClientRect(h, &r);
  FillRect(dc, &r, blue);
  DeleteObject(blue);
  EndPaint(h, &ps);
  return 0;
}

TEST(UserPaint, ScreenStacksTopLevelWindowsInZOrder) {
  MsgTrace trace;
  CreateTestWindow(FillRedProc, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  HWND blue = CreateTestWindow(FillBlueProc, WS_POPUP | WS_VISIBLE, RECT{50, 50, 150, 150});
  ce::sim::RunPending();
  ce::gdi::Surface screen;
  ce::sim::ComposeScreen(&screen);
  ASSERT_EQ(screen.width, 240);
  ASSERT_EQ(screen.height, 320);
  auto at = [&](int x, int y) { return screen.pixels[size_t(y) * 240 + size_t(x)] & 0xFFFFFFu; };
  EXPECT_EQ(at(10, 10), 0xFF0000u);
  EXPECT_EQ(at(60, 60), 0x0000FFu);  // the later window is on top
  EXPECT_EQ(at(200, 200), 0x000000u);
  // The zero position and size are ignored because of the two flags; only the order changes, and
  // red now covers the shared area from 50 to 99.
  SetWindowPos(blue, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ce::sim::RunPending();
  ce::sim::ComposeScreen(&screen);
  EXPECT_EQ(at(60, 60), 0xFF0000u);
  ShowWindow(blue, SW_HIDE);
  ce::sim::ComposeScreen(&screen);
  EXPECT_EQ(at(120, 120), 0x000000u);

  std::string path = testing::TempDir() + "/user_paint_snapshot.png";
  std::string error;
  ASSERT_TRUE(ce::sim::Snapshot(path, &error)) << error;
  // Blue is still hidden, as it was when screen was last composed, so the file and screen must
  // show the same picture.
  EXPECT_EQ(png_test::DiffersFromSurface(path, screen), "");
  std::filesystem::remove(path);
  EXPECT_FALSE(ce::sim::Snapshot("/nonexistent-folder/x.png", &error));
  EXPECT_FALSE(error.empty());
}

TEST(UserPaint, ClassBrushErasesTheBackground) {
  MsgTrace trace;
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"Green";
  wc.hbrBackground = green;
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND a = CreateWindowExW(0, u"Green", u"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, 0, 0, 0, nullptr);
  // DefWindowProcW handles the paint alone, so the green can only come from the class brush.
  ce::sim::RunPending();
  const ce::gdi::Surface* s = ce::sim::WindowSurface(a);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pixels[0] & 0xFFFFFFu, 0x00FF00u);
  DestroyWindow(a);
  DeleteObject(green);
}

TEST(UserPaint, PresenterGetsAFrameWhenTheLoopIsIdleAfterPainting) {
  MsgTrace trace;
  int frames = 0;
  int width = 0;
  ce::sim::SetPresenter([&](const ce::gdi::Surface& screen) {
    frames++;
    width = screen.width;
  });
  HWND a = trace.Create("a", WS_POPUP | WS_VISIBLE, kScreen);
  ce::sim::RunPending();
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(width, 240);
  ce::sim::RunPending();  // nothing new painted: no frame
  EXPECT_EQ(frames, 1);
  InvalidateRect(a, nullptr, FALSE);
  ce::sim::RunPending();
  EXPECT_EQ(frames, 2);
  // The callback holds references to frames and width, so it must be removed before they go out of
  // scope.
  ce::sim::SetPresenter(nullptr);
}

TEST(UserPaint, GetDcDrawsOutsidePaintAndCountsNoLeftovers) {
  MsgTrace trace;
  size_t objects = ce::gdi::LiveObjectCount();
  HWND a = trace.Create("a", WS_POPUP | WS_VISIBLE, kScreen);
  HDC dc = GetDC(a);
  ASSERT_NE(dc, 0u);
  EXPECT_EQ(ReleaseDC(a, dc), 1);
  // The first release ended the DC, so a second one of the same handle reports 0.
  EXPECT_EQ(ReleaseDC(a, dc), 0);
  EXPECT_EQ(GetDC(HWND(0x999)), 0u);
  EXPECT_EQ(ce::gdi::LiveObjectCount(), objects);
}

}  // namespace
