// A test window on the simulated screen, painted with text, a filled
// rectangle and the item's three icons from its resources, written as a PNG
// snapshot at 240 and 480 pixels wide for a person to look at; each holds the
// screen, and the 240 one matches the reviewed copy, docs/screen-example.png.
#include <gtest/gtest.h>

#include <string>

#include "ce/gdi.h"
#include "ce/gdi_debug.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "platform/gdi/surface.h"
#include "resources/resource.h"
#include "support/device_fixture.h"
#include "support/png_compare.h"

namespace {

// Screen pixels per unit of the drawing below. A window procedure has no parameter for it, so the
// test sets this before the window is created and painted.
int g_scale = 1;

LRESULT ExampleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const int s = g_scale;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH paper = CreateSolidBrush(RGB(242, 245, 250));
  FillRect(dc, &client, paper);
  HBRUSH band = CreateSolidBrush(RGB(30, 90, 200));
  // The band covers rows 30 to 53 at scale 1 and 60 to 107 at scale 2, as the lower edge is
  // exclusive.
  RECT bar{0, 30 * s, client.right, 54 * s};
  FillRect(dc, &bar, band);
  const int ids[] = {IDI_OFFLINE, IDI_ONLINE, IDI_ALARM};
  // The icons stand at x = 3, 27 and 51 times the scale. The alarm comes last, at 51, where the
  // test looks for its yellow, so a change of order or spacing must be made there too.
  for (int i = 0; i < 3; ++i) {
    HICON icon = HICON(LoadImageW(0, MAKEINTRESOURCEW(ids[i]), IMAGE_ICON, 16 * s, 16 * s, 0));
    // Zero width and height without DI_DEFAULTSIZE mean the icon's own size, which LoadImageW has
    // already set. Each icon is drawn on the paper and again on the band, so its transparent parts
    // show against both.
    DrawIconEx(dc, (3 + 24 * i) * s, 4 * s, icon, 0, 0, 0, 0, DI_NORMAL);
    DrawIconEx(dc, (3 + 24 * i) * s, 34 * s, icon, 0, 0, 0, 0, DI_NORMAL);
    // Loaded without LR_SHARED, the icon belongs to this procedure and must be released in each
    // round.
    DestroyIcon(icon);
  }
  // Otherwise the text would be drawn on filled boxes of the background colour, hiding the band.
  SetBkMode(dc, TRANSPARENT);
  RECT line{80 * s, 0, client.right, 24 * s};
  SetTextColor(dc, RGB(16, 16, 32));
  DrawTextW(dc, u"DAY 4.96 USD", -1, &line, DT_SINGLELINE | DT_VCENTER);
  RECT onBand{80 * s, 30 * s, client.right, 54 * s};
  SetTextColor(dc, RGB(255, 255, 255));
  DrawTextW(dc, u"in 1485 kB out 314 kB", -1, &onBand, DT_SINGLELINE | DT_VCENTER);
  // FillRect takes the brushes directly and they were never selected into dc, so they can be
  // deleted before EndPaint.
  DeleteObject(band);
  DeleteObject(paper);
  EndPaint(hwnd, &ps);
  return 0;
}

TEST(ScreenSnapshot, TextFillAndTheItemsIconsAtBothWidths) {
  for (int width : {240, 480}) {
    SimDevice device;
    g_scale = width > 320 ? 2 : 1;
    // Keeps the 3 to 4 shape: 240 by 320 and 480 by 640.
    ce::sim::SetScreenSize(width, width * 4 / 3);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ExampleProc;
    wc.lpszClassName = u"ScreenSnapshotExample";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, width, 60 * g_scale, 0, 0,
                                  0, nullptr);
    ASSERT_NE(window, 0u);
    // Taken once the window exists, so that what the window itself holds is not counted as a leak
    // of the painting.
    size_t before = ce::gdi::LiveObjectCount();
    // Sends WM_PAINT at once instead of waiting for a message loop, so the painting is finished
    // before the count and the snapshot.
    UpdateWindow(window);
    EXPECT_EQ(ce::gdi::LiveObjectCount(), before);
    std::string path = testing::TempDir() + "/screen-example-" + std::to_string(width) + ".png";
    std::string error;
    ASSERT_TRUE(ce::sim::Snapshot(path, &error)) << error;
    ce::gdi::Surface screen;
    // Composes the screen again in memory, to compare with the pixels read back from the file.
    ce::sim::ComposeScreen(&screen);
    EXPECT_EQ(png_test::DiffersFromSurface(path, screen), "");
    if (width == 240) {
      EXPECT_EQ(png_test::DiffersFromReference(path, "screen-example.png"), "");
    }
    // The alarm icon's yellow sits where it was drawn.
    const ce::gdi::Surface* surface = ce::sim::WindowSurface(window);
    ASSERT_NE(surface, nullptr);
    bool yellow = false;
    // The search covers the upper alarm icon alone, x 51 to 66 and y 4 to 19 at scale 1. The mask
    // asks for full red and green and ignores blue and alpha. The paper cannot pass for yellow, as
    // its red is 242.
    for (int y = 4 * g_scale; y < 20 * g_scale; ++y)
      for (int x = 51 * g_scale; x < 67 * g_scale; ++x)
        if ((surface->pixels[size_t(y) * size_t(surface->width) + size_t(x)] & 0x00FFFF00u) == 0x00FFFF00u)
          yellow = true;
    EXPECT_TRUE(yellow);
    // The window goes before its class, as a class in use cannot be unregistered, and the next
    // width registers the same name again.
    DestroyWindow(window);
    UnregisterClassW(wc.lpszClassName, 0);
  }
}

}  // namespace
