// The item window's contract with the Today host: the item entry, the
// message table with its results, the timer's arming, and the height.
#include <gtest/gtest.h>

#include "accounting/tick.h"
#include "ce/gdi_debug.h"
#include "ce/module.h"
#include "ce/today.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "support/device_fixture.h"
#include "support/meter_state_reset.h"
#include "today/item.h"

namespace {

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == TODAYM_GETCOLOR) return 0;
  if (msg == TODAYM_DRAWWATERMARK) return 1;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class ItemWindowTest : public SimDeviceTest {
 protected:
  void Start(int screenWidth) {
    ResetMeterState();
    // The size is set before the library is attached: the scale and the icons are checked before
    // an item exists, so they are already settled by the end of Start.
    ce::sim::SetScreenSize(screenWidth, screenWidth * 4 / 3);
    AttachLibrary(GetModuleHandleW(nullptr));
    WNDCLASSW host = {};
    host.lpfnWndProc = HostProc;
    host.lpszClassName = u"ItemTestHost";
    // Start can run several times in one test; the result is ignored, so a class still registered
    // from an earlier round does not stop it.
    RegisterClassW(&host);
    parent = CreateWindowExW(0, u"ItemTestHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, screenWidth,
                             screenWidth * 4 / 3, 0, 0, 0, nullptr);
    record = {};
    record.fEnabled = TRUE;
  }
  void TearDown() override {
    // A test may have destroyed its item already or never made one. A window that still exists
    // goes before its library is detached.
    if (IsWindow(item)) DestroyWindow(item);
    DetachLibrary(GetModuleHandleW(nullptr));
    ResetMeterState();
  }
  HWND parent = 0, item = 0;
  TODAYLISTITEM record = {};
};

TEST_F(ItemWindowTest, ScaleIconsAndHeightFollowTheScreen) {
  struct { int width; int32_t scale; LONG icon; DWORD height; } cases[] = {
      {240, 1, 16, 24}, {320, 1, 16, 24}, {321, 2, 32, 34}, {480, 2, 32, 34}};
  for (auto c : cases) {
    Start(c.width);
    EXPECT_EQ(rec.Scale, c.scale) << c.width;
    SIZE size{};
    ASSERT_TRUE(ce::gdi::GetIconSize(rec.IconOffline, &size)) << c.width;
    EXPECT_EQ(size.cx, c.icon);
    ASSERT_TRUE(ce::gdi::GetIconSize(rec.IconOnline, &size));
    ASSERT_TRUE(ce::gdi::GetIconSize(rec.IconAlarm, &size));
    item = InitializeCustomItem(&record, parent);
    ASSERT_NE(item, 0u);
    RECT r;
    GetClientRect(item, &r);
    EXPECT_EQ(r.right, c.width);
    EXPECT_EQ(DWORD(r.bottom), c.height);
    EXPECT_EQ(SendMessageW(item, WM_TODAYCUSTOM_QUERYREFRESHCACHE, WPARAM(&record), 0), TRUE);
    EXPECT_EQ(record.cyp, c.height);
    rec.fstop = 20;  // a later change does not change the height
    EXPECT_EQ(SendMessageW(item, WM_TODAYCUSTOM_QUERYREFRESHCACHE, WPARAM(&record), 0), FALSE);
    EXPECT_EQ(record.cyp, c.height);
    DestroyWindow(item);
    DetachLibrary(GetModuleHandleW(nullptr));
  }
}

// Whatever font height the registry holds, the height is a defined figure
// and the item stays on the screen; painting it is defined too.
TEST_F(ItemWindowTest, ExtremeFontHeightsKeepTheItemVisible) {
  struct { int32_t fstop; int width; DWORD height; } cases[] = {
      {0x7fffffff, 240, 320}, {0x7fffffff, 480, 640}, {-10, 240, 10}, {-11, 240, 10},
      {INT32_MIN, 480, 20},   {0, 240, 10},           {14, 480, 34},  {500, 240, 320}};
  for (auto c : cases) {
    Start(c.width);
    item = InitializeCustomItem(&record, parent);
    ASSERT_NE(item, 0u);
    rec.fstop = c.fstop;
    rec.sigline = 1;
    record.cyp = 0;
    EXPECT_EQ(SendMessageW(item, WM_TODAYCUSTOM_QUERYREFRESHCACHE, WPARAM(&record), 0), TRUE);
    EXPECT_EQ(record.cyp, c.height) << c.fstop;
    EXPECT_EQ(DWORD(ItemHeight(rec)), c.height) << c.fstop;
    InvalidateRect(item, nullptr, FALSE);
    UpdateWindow(item);
    DestroyWindow(item);
    DetachLibrary(GetModuleHandleW(nullptr));
  }
}

// An orderly stop (the host destroys the item window) saves the counters as
// the periodic save does, the running session's share included.
TEST_F(ItemWindowTest, DestroyingTheItemSavesTheCounters) {
  Start(240);
  item = InitializeCustomItem(&record, parent);
  ASSERT_NE(item, 0u);
  rec.TotalDur = 3600, rec.TotalCost = 150, rec.PeriodDate = 8051;
  rec.Connected = 1;
  rec.SessionDur = 60, rec.SessionIn = 10240, rec.SessionCost = 3;
  rec.SessionIn64 = 10240;
  DestroyWindow(item);
  EXPECT_EQ(ReadHostFile(device.Host("windows/nv.need")), "3660 10 0 153 0 60 10 0 3 0 60 10 0 3 0 8051");
}

TEST_F(ItemWindowTest, DisabledItemMakesNothing) {
  Start(240);
  record.fEnabled = FALSE;
  EXPECT_EQ(InitializeCustomItem(&record, parent), 0u);
  WNDCLASSW wc;
  // The window class must be absent too, so one registered by an earlier test has to be gone by
  // now.
  EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), kItemClassName, &wc));
}

TEST_F(ItemWindowTest, MessageResults) {
  Start(240);
  item = InitializeCustomItem(&record, parent);
  ASSERT_NE(item, 0u);
  EXPECT_EQ(rec.TimerRunning, 1);
  struct { UINT msg; LRESULT result; int32_t selected; } table[] = {
      {WM_TODAYCUSTOM_RECEIVEDSELECTION, 1, 1},
      {WM_TODAYCUSTOM_LOSTSELECTION, 0, 0},
      {WM_TODAYCUSTOM_USERNAVIGATION, 0, 0},
      {WM_TODAYCUSTOM_ACTION, 0, 0},  // action 0: nothing
  };
  for (auto row : table) {
    EXPECT_EQ(SendMessageW(item, row.msg, 0, 0), row.result) << row.msg;
    EXPECT_EQ(rec.Selected, row.selected) << row.msg;
  }
  EXPECT_EQ(SendMessageW(item, WM_CREATE, 0, 0), 1);  // already armed: nothing, still 1
}

TEST_F(ItemWindowTest, ClearCacheArmsTheTimerOnlyWhenItWasNot) {
  Start(240);
  item = InitializeCustomItem(&record, parent);
  ASSERT_NE(item, 0u);
  SendMessageW(item, WM_DESTROY, 0, 0);  // as a destroy does: the flag goes
  EXPECT_EQ(rec.TimerRunning, 0);
  rec.Connected = 1;  // a reload during a session keeps it (no key: nothing read)
  SendMessageW(item, WM_TODAYCUSTOM_CLEARCACHE, 0, 0);
  EXPECT_EQ(rec.TimerRunning, 1);
  EXPECT_EQ(rec.Connected, 1);
}

TEST_F(ItemWindowTest, IdleTimerTicksAtItsInterval) {
  Start(240);
  item = InitializeCustomItem(&record, parent);
  ASSERT_NE(item, 0u);
  ce::sim::Advance(31999);
  EXPECT_EQ(rec.TickCount, 0u);
  ce::sim::Advance(1);
  EXPECT_EQ(rec.TickCount, 1u);
}

}  // namespace
