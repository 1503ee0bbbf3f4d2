// Item painting on the simulated device, read back from the draw log: the
// layout of bars, signal line, icons and text at both pixel scales, the
// background choice, and that a paint leaves no drawing object behind.
#include <gtest/gtest.h>

#include <vector>

#include "accounting/tick.h"
#include "ce/device.h"
#include "ce/gdi_debug.h"
#include "ce/net_script.h"
#include "ce/notify_host.h"
#include "ce/today.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "display/paint.h"
#include "display/signal.h"
#include "support/device_fixture.h"
#include "support/meter_state_reset.h"
#include "today/item.h"

namespace {

// The two host colours differ from each other and from the bar colours used below, so a colour in
// the draw log tells where it came from.
constexpr COLORREF kHostText = 0x00102030;
constexpr COLORREF kHostHighlight = 0x00C08040;
int g_watermarks = 0;
// The last watermark request: its wParam and the record it pointed to.
WPARAM g_watermarkWParam = 1;
TODAYDRAWWATERMARKINFO g_watermark = {};

// Stands in for the Today screen as the item's parent: it answers the colour queries and records
// watermark requests without drawing anything.
LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == TODAYM_GETCOLOR) return wParam == TODAYCOLOR_HIGHLIGHT ? kHostHighlight : kHostText;
  if (msg == TODAYM_DRAWWATERMARK) {
    ++g_watermarks;
    g_watermarkWParam = wParam;
    // Copied, because the pointer belongs to the sender and need not outlive the message.
    g_watermark = *reinterpret_cast<const TODAYDRAWWATERMARKINFO*>(lParam);
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT ItemProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) return OnItemPaint(rec, hwnd);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Painting alone, as a host that only wants the picture would call it.
LRESULT PaintOnlyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PaintItem(rec, hwnd, rec.Selected, true);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool SameRect(const RECT& r, LONG l, LONG t, LONG rt, LONG b) {
  return r.left == l && r.top == t && r.right == rt && r.bottom == b;
}

class PaintTest : public SimDeviceTest {
 protected:
  void SetUp() override {
    ResetMeterState();
    ce::net::UninstallNetwork();  // no telephony: the signal level keeps its value
    ce::gdi::EnableDrawLog(true);
    g_watermarks = 0;
    WNDCLASSW host = {};
    host.lpfnWndProc = HostProc;
    host.lpszClassName = u"PaintTestHost";
    RegisterClassW(&host);
    WNDCLASSW item = {};
    item.lpfnWndProc = ItemProc;
    item.lpszClassName = u"PaintTestItem";
    RegisterClassW(&item);
    item.lpfnWndProc = PaintOnlyProc;
    item.lpszClassName = u"PaintOnlyItem";
    RegisterClassW(&item);
    uint32_t pixels[16 * 16];
    for (uint32_t& p : pixels) p = 0xFF0000FFu;
    alarmIcon = ce::gdi::CreateIconFromPixels(16, 16, pixels);
    rec.IconOnline = rec.IconOffline = rec.IconAlarm = alarmIcon;
  }
  void TearDown() override {
    DestroyIcon(alarmIcon);
    ce::sim::ResetWindowSystem();
    ResetMeterState();
  }
  // Paints the item once at `scale` and answers what was drawn.
  std::vector<ce::gdi::DrawRecord> Paint(int32_t scale, const WCHAR* itemClass = u"PaintTestItem") {
    rec.Scale = scale;
    int width = 240 * scale;
    HWND parent = CreateWindowExW(0, u"PaintTestHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, 320 * scale, 0, 0,
                                  0, nullptr);
    item = CreateWindowExW(0, itemClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, width,
                           rec.fstop + 10 * scale, parent, 0, 0, nullptr);
    if (armBeforePaint) SetTimer(item, kItemTimer, armBeforePaint, nullptr);
    ce::gdi::ClearDrawLog();
    size_t before = ce::gdi::LiveObjectCount();
    InvalidateRect(item, nullptr, FALSE);
    UpdateWindow(item);
    EXPECT_EQ(ce::gdi::LiveObjectCount(), before) << "a paint left an object behind";
    return ce::gdi::DrawLog(item);
  }
  static std::vector<RECT> Fills(const std::vector<ce::gdi::DrawRecord>& log, COLORREF color) {
    std::vector<RECT> out;
    for (auto& r : log)
      if (r.call == "FillRect" && r.color == color) out.push_back(r.rect);
    return out;
  }
  HWND item = 0;
  HICON alarmIcon = 0;
  UINT armBeforePaint = 0;  // the item timer's interval before the paint; 0: not armed
};

TEST_F(PaintTest, LeavesNoObjectBehindWithAndWithoutBars) {
  Paint(1);
  rec.DrawLines = 1;
  rec.sigline = 1;
  rec.DayLimit = 1000;
  Paint(2);
}

TEST_F(PaintTest, MoneyAndTrafficBars) {
  rec.DrawLines = 1;
  rec.DayColor = 2;    // red 250
  rec.MonthColor = 3;  // green 64000
  rec.TotalColor = 4;  // blue 16384000
  rec.DayLimit = 1000;
  rec.DayCost = 500;
  auto log = Paint(1);
  auto bars = Fills(log, 250);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_TRUE(SameRect(bars[0], 25, 0, 137, 2));

  rec.DayLimit = 10485760;  // 10 MB
  rec.DayCost = 0;
  rec.DayIn = 5120;
  log = Paint(2);
  bars = Fills(log, 250);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_TRUE(SameRect(bars[0], 50, 0, 275, 4));
}

TEST_F(PaintTest, BarsTakeRowsOnlyWhenTheirLimitIsSet) {
  rec.DrawLines = 1;
  rec.MonthColor = 3;
  rec.TotalColor = 4;
  rec.MonthLimit = 1000;
  rec.MonthCost = 1000;
  rec.TotalLimit = 2000;
  rec.TotalCost = 1000;
  auto log = Paint(1);
  auto month = Fills(log, 64000), total = Fills(log, 16384000);
  ASSERT_EQ(month.size(), 1u);
  ASSERT_EQ(total.size(), 1u);
  EXPECT_TRUE(SameRect(month[0], 25, 0, 250, 2));   // full bar: 225 pixels
  EXPECT_TRUE(SameRect(total[0], 25, 2, 137, 4));   // row 1
}

TEST_F(PaintTest, TextMovesDownWithBarsEvenWithoutLimits) {
  struct { int32_t scale, drawLines; LONG top; } cases[] = {{1, 0, 0}, {1, 1, 5}, {2, 0, 0}, {2, 1, 10}};
  for (auto c : cases) {
    rec.DrawLines = c.drawLines;
    auto log = Paint(c.scale);
    int texts = 0;
    for (auto& r : log) {
      if (r.call != "DrawTextW") continue;
      ++texts;
      EXPECT_EQ(r.flags, UINT(DT_VCENTER));
      EXPECT_TRUE(SameRect(r.rect, 25 * c.scale, c.top, 240 * c.scale, 14 + 10 * c.scale));
      EXPECT_EQ(r.color, kHostText);  // "System" is the host's text colour
    }
    EXPECT_EQ(texts, 1);
  }
}

TEST_F(PaintTest, SignalLineGeometry) {
  struct { int32_t scale; RECT line; } cases[] = {{1, {25, 22, 137, 24}}, {2, {50, 20, 274, 34}}};
  for (auto c : cases) {
    rec.sigline = 1;
    rec.SignalLevel = 50;
    rec.color = 6;  // gray
    auto log = Paint(c.scale);
    auto lines = Fills(log, 9868950);
    ASSERT_EQ(lines.size(), 1u) << c.scale;
    EXPECT_TRUE(SameRect(lines[0], c.line.left, c.line.top, c.line.right, c.line.bottom)) << c.scale;
  }
}

// The watermark request names the off-screen DC that the paint goes on
// drawing into (and copies from), the item's client rectangle and the item.
TEST_F(PaintTest, SelectedItemIsFilledElseTheHostDrawsTheWatermark) {
  for (int32_t scale : {1, 2}) {
    g_watermarks = 0;
    auto log = Paint(scale);
    EXPECT_EQ(g_watermarks, 1);
    EXPECT_EQ(g_watermarkWParam, 0u);
    EXPECT_EQ(g_watermark.hwnd, item);
    EXPECT_TRUE(SameRect(g_watermark.rc, 0, 0, 240 * scale, 14 + 10 * scale)) << scale;
    EXPECT_NE(g_watermark.hdc, 0u);
    int blits = 0;
    for (auto& r : log) {
      if (r.call == "DrawIconEx" || r.call == "DrawTextW") {
        EXPECT_EQ(r.dc, g_watermark.hdc) << r.call;
      }
      if (r.call == "BitBlt") {
        EXPECT_EQ(r.source, g_watermark.hdc);
        ++blits;
      }
    }
    EXPECT_EQ(blits, 1);
    EXPECT_TRUE(Fills(log, kHostHighlight).empty());
  }
  g_watermarks = 0;
  Paint(1);
  rec.Selected = 1;
  auto log = Paint(1);
  EXPECT_EQ(g_watermarks, 1);
  auto fills = Fills(log, kHostHighlight);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_TRUE(SameRect(fills[0], 0, 0, 240, 24));
}

TEST_F(PaintTest, IconsAndBoldTextFollowTheSession) {
  rec.DayLimit = 100;
  rec.DayCost = 100;  // reached: the alarm shows
  for (int32_t connected : {0, 1}) {
    rec.Connected = connected;
    auto log = Paint(1);
    std::vector<POINT> icons;
    for (auto& r : log) {
      if (r.call == "DrawIconEx") icons.push_back(r.pos);
      if (r.call == "DrawTextW") {
        EXPECT_EQ(r.fontWeight, connected ? 700 : 400);
      }
    }
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].x, 3);
    EXPECT_EQ(icons[0].y, 4);
    EXPECT_EQ(icons[1].x, 221);
  }
}

// The level is read at every paint with the signal line on, except during a
// session with "No signal online"; the line is drawn from the level then held.
TEST_F(PaintTest, SignalLevelIsReadWhilePaintingUnlessASessionHidesIt) {
  ce::net::ScriptedNetwork net = ce::net::InstallScripted();
  net.AddLine(u"Cellular Line", 32768);
  const int32_t live = SignalPercent(32768);
  ASSERT_NE(live, 7);
  const struct {
    int32_t sigline, noslon, connected;
    bool read;
  } cases[] = {
      {1, 0, 0, true}, {1, 0, 1, true}, {1, 1, 0, true}, {1, 1, 1, false}, {0, 0, 0, false}, {0, 0, 1, false},
  };
  for (const auto& c : cases) {
    rec.sigline = c.sigline;
    rec.noslon = c.noslon;
    rec.Connected = c.connected;
    rec.SignalLevel = 7;
    rec.color = 6;  // gray
    auto log = Paint(1);
    const int32_t level = c.read ? live : 7;
    EXPECT_EQ(rec.SignalLevel, level) << c.sigline << c.noslon << c.connected;
    auto lines = Fills(log, 9868950);
    ASSERT_EQ(lines.size(), c.sigline ? 1u : 0u) << c.sigline << c.noslon << c.connected;
    if (c.sigline) {
      EXPECT_EQ(lines[0].right, level * 225 / 100 + 25);
    }
  }
  ce::net::UninstallNetwork();
}

// A reached day limit with "Disconnect" on and the watched connection up:
// painting alone draws the alarm and acts on nothing; the item window's
// paint tells the limit, hangs up and re-arms the timer one full interval
// after the paint, after the picture is on the screen.
TEST_F(PaintTest, PaintingPaintsAndTheTickDriverActsAfterIt) {
  const struct {
    const char* what;
    const WCHAR* itemClass;
    bool acts;
  } cases[] = {
      {"painting alone", u"PaintOnlyItem", false},
      {"the item window's paint", u"PaintTestItem", true},
  };
  for (const auto& c : cases) {
    ResetMeterState();
    ce::net::ScriptedNetwork net = ce::net::InstallScripted();
    net.AddConnection(u"GPRS");
    const char16_t entry[] = u"GPRS";
    std::copy(std::begin(entry), std::end(entry), rec.connect);
    rec.Disconnect = 1;
    rec.notify = 1;  // limit notices on
    rec.DayLimit = 500;  // money: 5.00
    rec.DayCost = 600;
    rec.IconOnline = rec.IconOffline = rec.IconAlarm = alarmIcon;
    ce::sim::ClearBubbles();
    armBeforePaint = 999000;
    auto log = Paint(1, c.itemClass);
    armBeforePaint = 0;

    // The alarm is drawn either way: at 221, the icon's place.
    size_t icons = 0;
    for (const auto& r : log)
      if (r.call == "DrawIconEx") ++icons;
    EXPECT_EQ(icons, 2u) << c.what;
    EXPECT_EQ(net.Calls("RasHangUp").size(), c.acts ? 1u : 0u) << c.what;
    EXPECT_EQ(ce::sim::Bubbles().size(), c.acts ? 1u : 0u) << c.what;
    EXPECT_EQ(rec.LimitTold[0] != 0, c.acts) << c.what;
    const uint64_t before = ce::sim::NowMs();
    ASSERT_TRUE(ce::sim::AdvanceToNextTimer()) << c.what;
    EXPECT_EQ(ce::sim::NowMs() - before, c.acts ? uint64_t(ItemTimerInterval(rec, false)) : 999000u) << c.what;
    DestroyWindow(GetParent(item));
    ce::net::UninstallNetwork();
  }
}

}  // namespace
