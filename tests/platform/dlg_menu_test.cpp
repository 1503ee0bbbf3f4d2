// Popup menus: the main menu pops up at a point and delivers the tapped
// command, TPM_RETURNCMD, taps outside, keys, submenus (the paste menu),
// alignment kept on screen, and ticks going on while it is open.
#include <gtest/gtest.h>

#include "ce/gdi_debug.h"
#include "ce/menu_debug.h"
#include "resources/resource.h"
#include "support/dlg_support.h"

namespace {

class Menus : public dlg_test::UiTest {};

// Owns a menu loaded from the item's resources. popup() hands out its first submenu, which belongs
// to the loaded menu and goes with it, so callers neither destroy it nor keep it longer than this
// object.
struct Loaded {
  HMENU menu;
  explicit Loaded(int id) : menu(LoadMenuW(dlg_test::ItemModule(), MAKEINTRESOURCEW(id))) {}
  ~Loaded() { DestroyMenu(menu); }
  HMENU popup() const { return GetSubMenu(menu, 0); }
};

// The top-level window under a screen point, read on the UI thread.
RECT MenuRectAt(POINT p) {
  RECT r{};
  ce::sim::OnUi([&] { GetWindowRect(WindowFromPoint(p), &r); });
  return r;
}

// The rectangle of the open menu, the topmost window that is not `host`.
RECT OpenMenuRect(HWND host) {
  RECT r{};
  ce::sim::OnUi([&] {
    // Samples the 240 x 320 screen every 4 pixels, because alignment can put the menu on any side
    // of its point. The break leaves just the inner loop; the outer one stops because r.right is
    // no longer 0. With no menu open the rectangle stays all zero.
    for (int y = 0; y < 320 && r.right == 0; y += 4)
      for (int x = 0; x < 240; x += 4) {
        HWND h = WindowFromPoint(POINT{x, y});
        if (h && h != host) {
          GetWindowRect(h, &r);
          break;
        }
      }
  });
  return r;
}

TEST_F(Menus, MainMenuDeliversTheTappedCommandAsAPostedCommand) {
  dlg_test::HostWindow host(100);
  Loaded m(IDR_MAINMENU);
  ASSERT_NE(m.popup(), 0u);
  // Neither TRUE nor FALSE, so the check below fails if the call never gave an answer.
  BOOL answer = -1;
  // Without TPM_RETURNCMD the call answers just success, and the command goes to the host window,
  // where it is counted after the menu has closed.
  ce::sim::RunScript([&] { answer = TrackPopupMenuEx(m.popup(), 0, 40, 50, host.hwnd, nullptr); },
                     [&] {
                       ASSERT_TRUE(ce::sim::PopupMenuOpen());
                       RECT r = MenuRectAt(POINT{45, 55});
                       EXPECT_EQ(r.left, 40);  // top-left corner at the point
                       EXPECT_EQ(r.top, 50);
                       int before = dlg_test::HostWindow::ticks;
                       // The host's timer runs every 100 ms, so 500 ms must give 5 ticks while the
                       // menu's own loop is running.
                       ce::sim::Advance(500);
                       EXPECT_EQ(dlg_test::HostWindow::ticks - before, 5);  // the owner keeps ticking
                       EXPECT_TRUE(dlg_test::HostWindow::commands.empty());
                       ASSERT_TRUE(ce::sim::ChooseMenuItem(u"Change view"));
                       EXPECT_FALSE(ce::sim::PopupMenuOpen());
                     });
  EXPECT_EQ(answer, TRUE);
  ASSERT_EQ(dlg_test::HostWindow::commands.size(), 1u);
  EXPECT_EQ(dlg_test::HostWindow::commands[0], WPARAM(IDM_CHANGEVIEW));
}

TEST_F(Menus, ReturnCommandTapOutsideAndKeys) {
  struct Case {
    const char* what;
    std::function<void()> act;
    UINT answer;
  };
  const Case cases[] = {
      {"tap an item", [] { ASSERT_TRUE(ce::sim::ChooseMenuItem(u"Limits")); }, IDM_LIMITS},
      {"tap outside", [] { ce::sim::Tap(230, 310); }, 0},
      {"a tap on a separator chooses nothing; escape closes",
       [] {
         // The first separator lies just below "CONNECT".
         // (menu top 10, 2 pixels of margin, one item of 24).
         ce::sim::Tap(20, 10 + 2 + 24 + 3);
         // The tap at y = 39 is 3 pixels into the separator, which starts at 10 + 2 + 24 = 36. The
         // menu has to survive it, or the escape below would prove nothing.
         EXPECT_TRUE(ce::sim::PopupMenuOpen());
         ce::sim::PressKey(VK_ESCAPE);
       },
       0},
      {"down twice and return (separators skipped)",
       [] {
         // With nothing marked, the first DOWN marks "CONNECT"; the second steps over the
         // separator to the view command.
         ce::sim::PressKey(VK_DOWN);
         ce::sim::PressKey(VK_DOWN);
         ce::sim::PressKey(VK_RETURN);
       },
       IDM_CHANGEVIEW},
      {"up wraps to the last", [] {
         // With nothing marked yet, UP starts from the end of the menu.
         ce::sim::PressKey(VK_UP);
         ce::sim::PressKey(VK_RETURN);
       }, IDM_ABOUT},
  };
  for (const Case& c : cases) {
    dlg_test::HostWindow host(100);
    Loaded m(IDR_MAINMENU);
    // Differs from 0, which is the answer for a menu closed without a choice.
    UINT answer = 99;
    ce::sim::RunScript([&] { answer = UINT(TrackPopupMenuEx(m.popup(), TPM_RETURNCMD, 10, 10, host.hwnd, nullptr)); },
                       [&] { c.act(); });
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_TRUE(dlg_test::HostWindow::commands.empty()) << c.what;  // nothing posted with TPM_RETURNCMD
  }
}

TEST_F(Menus, PasteMenuOpensItsSubmenusBeside) {
  dlg_test::HostWindow host(100);
  Loaded m(IDR_PASTEMENU);
  UINT answer = 0;
  ce::sim::RunScript([&] { answer = UINT(TrackPopupMenuEx(m.popup(), TPM_RETURNCMD, 100, 100, host.hwnd, nullptr)); },
                     [&] {
                       // "Cost" sits in the closed "TYPE INFO" submenu: it opens on the way.
                       ASSERT_TRUE(ce::sim::ChooseMenuItem(u"Cost"));
                     });
  EXPECT_EQ(answer, UINT(IDM_PASTE_COST));
  // The submenu opens beside its level, and to the left where the right
  // side has no room.
  struct Case { int x; bool toTheRight; };
  // The menu is opened at x = 10, with room on its right, and at x = 130, where the submenu would
  // not fit before the edge at 240.
  for (const Case& c : {Case{10, true}, Case{130, false}}) {
    answer = 0;
    ce::sim::RunScript(
        [&] { answer = UINT(TrackPopupMenuEx(m.popup(), TPM_RETURNCMD, c.x, 100, host.hwnd, nullptr)); },
        [&] {
          // Probes 2 pixels inside the corner, before the submenu opens, so the point can hit
          // nothing but the first level.
          RECT outer = MenuRectAt(POINT{c.x + 2, 102});
          ce::sim::PressKey(VK_DOWN);
          ce::sim::PressKey(VK_RIGHT);  // opens "PERIOD" with its first item marked
          // The levels overlap by 2 pixels, so a point 4 pixels past the outer edge lies in the
          // submenu alone. The next check makes sure that the probe did not find the outer menu
          // again.
          RECT sub = MenuRectAt(POINT{c.toTheRight ? outer.right + 4 : outer.left - 4, 104});
          EXPECT_NE(sub.left, outer.left);
          if (c.toTheRight) {
            EXPECT_EQ(sub.left, outer.right - 2);
          } else {
            EXPECT_EQ(sub.right, outer.left + 2);
          }
          EXPECT_EQ(sub.top, outer.top + 2);  // at its popup item
          // Moves from the first entry, marked when the submenu opened, to the second one, which
          // is the day command expected below.
          ce::sim::PressKey(VK_DOWN);
          ce::sim::PressKey(VK_RETURN);
        });
    EXPECT_EQ(answer, UINT(IDM_PASTE_DAY));
  }
}

TEST_F(Menus, AlignmentFlagsAndTheScreenEdges) {
  struct Case {
    UINT flags;
    POINT at;
    // What must hold of the menu's rectangle.
    std::function<void(const RECT&)> check;
  };
  // A menu that does not fit changes sides at its point. At (230, 310) the default alignment would
  // cross the right and bottom edges, so the point becomes the bottom-right corner; at (5, 5) the
  // right and bottom alignment would cross the left and top edges, so it becomes the top-left
  // corner.
  const Case cases[] = {
      {TPM_LEFTALIGN | TPM_TOPALIGN, {20, 20}, [](const RECT& r) { EXPECT_EQ(r.left, 20); EXPECT_EQ(r.top, 20); }},
      {TPM_RIGHTALIGN, {200, 20}, [](const RECT& r) { EXPECT_EQ(r.right, 200); EXPECT_EQ(r.top, 20); }},
      {TPM_BOTTOMALIGN, {20, 300}, [](const RECT& r) { EXPECT_EQ(r.bottom, 300); }},
      {TPM_CENTERALIGN, {120, 20}, [](const RECT& r) { EXPECT_NEAR((r.left + r.right) / 2, 120, 1); }},
      // Off the right and bottom edges: flipped to the other side of the point.
      {0, {230, 310}, [](const RECT& r) { EXPECT_EQ(r.right, 230); EXPECT_EQ(r.bottom, 310); }},
      // Off every edge: pushed inside the screen.
      {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, {5, 5}, [](const RECT& r) { EXPECT_EQ(r.left, 5); EXPECT_EQ(r.top, 5); }},
  };
  for (const Case& c : cases) {
    dlg_test::HostWindow host(100);
    Loaded m(IDR_MAINMENU);
    // TPM_RETURNCMD is added to each case so that closing the menu posts nothing to the host; the
    // answer itself does not matter here.
    ce::sim::RunScript([&] { TrackPopupMenuEx(m.popup(), c.flags | TPM_RETURNCMD, c.at.x, c.at.y, host.hwnd, nullptr); },
                       [&] {
                         RECT r = OpenMenuRect(host.hwnd);
                         EXPECT_GE(r.left, 0);
                         EXPECT_GE(r.top, 0);
                         EXPECT_LE(r.right, 240);
                         EXPECT_LE(r.bottom, 320);
                         c.check(r);
                         ce::sim::PressKey(VK_ESCAPE);
                       });
  }
}

TEST_F(Menus, ExcludedAreaIsKeptClear) {
  struct Case {
    const char* what;
    UINT flags;
    POINT at;
    RECT exclude;
    std::function<void(const RECT&)> check;
  };
  // The menu moves sideways by default and up or down with TPM_VERTICAL, keeping its other
  // coordinate. Opened at (20, 20) over an area ending at x = 60 it goes to left 60, top 20.
  // Beside the area ending at 230 just 10 pixels remain, so it goes to the left and ends at 195.
  const Case cases[] = {
      {"beside, to the right", 0, {20, 20}, {10, 10, 60, 60},
       [](const RECT& r) { EXPECT_EQ(r.left, 60); EXPECT_EQ(r.top, 20); }},
      {"beside, to the left when the right has no room", 0, {200, 20}, {195, 10, 230, 60},
       [](const RECT& r) { EXPECT_EQ(r.right, 195); }},
      {"below", TPM_VERTICAL, {20, 20}, {10, 10, 100, 60},
       [](const RECT& r) { EXPECT_EQ(r.top, 60); EXPECT_EQ(r.left, 20); }},
      {"above when below has no room", TPM_VERTICAL, {20, 290}, {10, 280, 100, 300},
       [](const RECT& r) { EXPECT_EQ(r.bottom, 280); }},
      {"not overlapping: left where it opened", 0, {20, 20}, {200, 280, 230, 300},
       [](const RECT& r) { EXPECT_EQ(r.left, 20); EXPECT_EQ(r.top, 20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dlg_test::HostWindow host(100);
    Loaded m(IDR_MAINMENU);
    TPMPARAMS params{sizeof(TPMPARAMS), c.exclude};
    ce::sim::RunScript(
        [&] { TrackPopupMenuEx(m.popup(), c.flags | TPM_RETURNCMD, c.at.x, c.at.y, host.hwnd, &params); },
        [&] {
          RECT r = OpenMenuRect(host.hwnd);
          const RECT& ex = c.exclude;
          // The rectangles overlap when they do so on both axes. Right and bottom are exclusive,
          // so a menu starting at 60 beside an area ending at 60 counts as clear.
          EXPECT_FALSE(r.left < ex.right && r.right > ex.left && r.top < ex.bottom && r.bottom > ex.top);
          c.check(r);
          ce::sim::PressKey(VK_ESCAPE);
        });
  }
}

TEST_F(Menus, BadCallsAndNothingLeftBehind) {
  dlg_test::HostWindow host(100);
  // Called without RunScript, since a refused call returns before any menu loop starts. First the
  // menu handle is bad, then the owner with a good menu.
  EXPECT_FALSE(TrackPopupMenuEx(0x1234, 0, 0, 0, host.hwnd, nullptr));
  Loaded m(IDR_MAINMENU);
  EXPECT_FALSE(TrackPopupMenuEx(m.popup(), 0, 0, 0, 0x4321, nullptr));
  // Taken with the host and the menu already loaded, so the difference is what opening and closing
  // the popup leaves behind.
  size_t gdi = ce::gdi::LiveObjectCount(), menus = ce::LiveMenuCount();
  ce::sim::RunScript([&] { TrackPopupMenuEx(m.popup(), 0, 0, 0, host.hwnd, nullptr); },
                     [&] { ASSERT_TRUE(ce::sim::ChooseMenuItem(u"About")); });
  EXPECT_EQ(ce::gdi::LiveObjectCount(), gdi);
  EXPECT_EQ(ce::LiveMenuCount(), menus);
  EXPECT_FALSE(ce::sim::PopupMenuOpen());
}

}  // namespace
