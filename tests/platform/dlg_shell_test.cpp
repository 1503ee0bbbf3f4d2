// The shell calls: tap-and-hold recognition, the soft-key bar, the title
// bar's done button and full-screen sizing, and the activation calls.
#include <gtest/gtest.h>

#include "ce/gdi_debug.h"
#include "ce/menu_debug.h"
#include "resources/resource.h"
#include "support/dlg_support.h"

namespace {

// Checks how the shell calls answer stylus input, soft keys, malformed records and activation
// changes. Window and dialog procedures cannot see a test's locals, so the two sides talk through
// globals: a test sets the flags, record size or menu id first, and the procedures append the
// answers and messages they get. Records must be cleared before input is sent, and changed
// settings are put back afterwards because later tests share them.
class Shell : public dlg_test::UiTest {};

// A window that asks the shell about every stylus-down and records the
// answers and the messages that reach it afterwards.
std::vector<DWORD> g_answers;
// Holds the moves and releases that still reach the window. It stays empty when the gesture call
// has consumed them.
std::vector<UINT> g_after;
DWORD g_flags = SHRG_RETURNCMD;
DWORD g_size = sizeof(SHRGINFO);

// Asks the shell from inside the stylus-down handler, so SHRecognizeGesture must settle the
// gesture before this returns. Moves and releases recorded here are therefore the ones it left for
// the window.
LRESULT GestureProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN: {
      SHRGINFO info{};
      info.cbSize = g_size;
      info.hwndClient = hwnd;
      info.ptDown = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      info.dwFlags = g_flags;
      g_answers.push_back(SHRecognizeGesture(&info));
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      g_after.push_back(msg);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The popup has no border and starts at (0, 0), so client and screen coordinates agree and a tap
// at (50, 60) lands in it. The result of RegisterClassW is ignored, as a repeated registration may
// fail while the class is still usable.
HWND GestureWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = GestureProc;
  wc.lpszClassName = u"GestureTest";
  RegisterClassW(&wc);
  return CreateWindowExW(0, u"GestureTest", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, 0, 0, 0, nullptr);
}

TEST_F(Shell, HoldAnswersContextMenuAndAShortTapNothing) {
  struct Case {
    const char* what;
    std::function<void()> input;
    DWORD flags, size, answer;
    std::vector<UINT> after;  // what the window gets afterwards
  };
  // An answer of 0 has two forms. Without SHRG_RETURNCMD a hold is still recognised and its
  // release consumed, so nothing follows; with a wrong record size the call declines and the
  // window gets its WM_LBUTTONUP.
  const Case cases[] = {
      {"hold", [] { ce::sim::Hold(50, 60); }, SHRG_RETURNCMD, 20, GN_CONTEXTMENU, {}},
      {"short tap", [] { ce::sim::Tap(50, 60); }, SHRG_RETURNCMD, 20, 0, {WM_LBUTTONUP}},
      {"release at 499 ms",
       [] {
         ce::sim::PostInput({ce::sim::InputKind::PenDown, 50, 60, 0});
         ce::sim::Advance(499);
         ce::sim::PostInput({ce::sim::InputKind::PenUp, 50, 60, 0});
       },
       SHRG_RETURNCMD, 20, 0, {WM_LBUTTONUP}},
      {"a small wobble still holds",
       [] {
         ce::sim::PostInput({ce::sim::InputKind::PenDown, 50, 60, 0});
         // A shift of 3 by 2 pixels does not break the hold, and neither this move nor the release
         // reaches the window.
         ce::sim::PostInput({ce::sim::InputKind::PenMove, 53, 62, 0});
         ce::sim::Advance(600);
         ce::sim::PostInput({ce::sim::InputKind::PenUp, 53, 62, 0});
       },
       SHRG_RETURNCMD, 20, GN_CONTEXTMENU, {}},
      {"a move is no hold",
       [] {
         ce::sim::PostInput({ce::sim::InputKind::PenDown, 50, 60, 0});
         // A shift of 20 pixels ends the wait, and both the move and the later release are left
         // for the window.
         ce::sim::PostInput({ce::sim::InputKind::PenMove, 70, 60, 0});
         ce::sim::Advance(600);
         ce::sim::PostInput({ce::sim::InputKind::PenUp, 70, 60, 0});
       },
       SHRG_RETURNCMD, 20, 0, {WM_MOUSEMOVE, WM_LBUTTONUP}},
      {"without SHRG_RETURNCMD", [] { ce::sim::Hold(50, 60); }, 0, 20, 0, {}},
      {"wrong record size", [] { ce::sim::Hold(50, 60); }, SHRG_RETURNCMD, 24, 0, {WM_LBUTTONUP}},
  };
  for (const Case& c : cases) {
    // Windows of the previous case are cleared away before the new ticker and gesture window are
    // made.
    ce::sim::ResetWindowSystem();
    g_answers.clear();
    g_after.clear();
    g_flags = c.flags;
    g_size = c.size;
    dlg_test::HostWindow ticker(100);
    HWND w = GestureWindow();
    // The first callable is empty because the window already exists and no modal call is needed;
    // the input alone starts the gesture.
    ce::sim::RunScript([] {}, [&] {
      int before = dlg_test::HostWindow::ticks;
      // The input itself takes simulated time, so the expected ticks come from the clock. For the
      // release at 499 ms, 499 + 100 = 599 ms, and the integer division by 100 gives 5.
      uint64_t start = ce::sim::NowMs();
      c.input();
      ce::sim::Advance(100);
      // Time went on for every window, the gesture's loop included.
      EXPECT_EQ(uint64_t(dlg_test::HostWindow::ticks - before), (ce::sim::NowMs() - start) / 100) << c.what;
    });
    // This must be an ASSERT, since the next check reads index 0.
    ASSERT_EQ(g_answers.size(), 1u) << c.what;
    EXPECT_EQ(g_answers[0], c.answer) << c.what;
    EXPECT_EQ(g_after, c.after) << c.what;
    DestroyWindow(w);
  }
  g_flags = SHRG_RETURNCMD;
  g_size = sizeof(SHRGINFO);
  EXPECT_EQ(SHRecognizeGesture(nullptr), 0u);
}

std::vector<WPARAM> g_commands;
HWND g_menuBar = 0;
BOOL g_barMade = FALSE;
// Names the menu resource FrameProc builds the bar from, so it must be set before the dialog
// opens.
UINT g_barId = IDR_DIALOGBAR;

// Builds the soft-key bar and sizes the dialog on WM_INITDIALOG, then records every WM_COMMAND.
// Only IDM_CANCEL ends the dialog from here; after any other command the script has to go on or
// end it itself.
BOOL FrameProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      g_menuBar = dlg_test::MakeMenuBar(dlg, g_barId);
      // The outcome is only noted here, and the script asserts it before it uses the bar.
      g_barMade = g_menuBar != 0;
      SHINITDLGINFO init{SHIDIM_FLAGS, dlg, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
      EXPECT_TRUE(SHInitDialog(&init));
      return FALSE;
    }
    case WM_COMMAND:
      g_commands.push_back(wParam);
      if (LOWORD(wParam) == IDM_CANCEL) {
        if (g_menuBar) DestroyWindow(g_menuBar);
        EndDialog(dlg, IDOK);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

TEST_F(Shell, SoftKeysAndTheDoneButtonSendTheirCommands) {
  const DLGTEMPLATE* tmpl = dlg_test::ItemTemplate(IDD_ABOUT);
  ASSERT_NE(tmpl, nullptr);
  g_commands.clear();
  size_t gdi = ce::gdi::LiveObjectCount(), menus = ce::LiveMenuCount();
  ce::sim::RunScript([&] { DialogBoxIndirectParamW(0, tmpl, 0, FrameProc, 0); },
                     [&] {
                       ASSERT_TRUE(g_barMade);
                       HWND dlg = ce::sim::ActiveDialog();
                       // Full screen between the bars.
                       RECT d = dlg_test::ScreenRect(dlg), bar = dlg_test::ScreenRect(g_menuBar);
                       EXPECT_EQ(d.left, 0);
                       // The dialog fills what the two bars leave free: its top is the title bar's
                       // height, and its bottom is 320 minus the menu bar's height, which is also
                       // where the bar starts.
                       EXPECT_EQ(d.top, SHTitleBarHeight());
                       EXPECT_EQ(d.right, 240);
                       EXPECT_EQ(d.bottom, 320 - SHMenuBarHeight());
                       EXPECT_EQ(bar.top, d.bottom);
                       EXPECT_EQ(bar.bottom, 320);
                       ASSERT_TRUE(ce::sim::PressDoneButton());
                       ASSERT_TRUE(ce::sim::PressSoftKey(0));
                       // Cancel is pressed after the other two because FrameProc destroys the bar
                       // and ends the dialog on it.
                       ASSERT_TRUE(ce::sim::PressSoftKey(u"Cancel"));
                       EXPECT_FALSE(ce::sim::PressSoftKey(u"Missing"));
                     });
  // In order of pressing, the done button sends IDOK, the first key sends IDM_OK and the key
  // labelled "Cancel" sends IDM_CANCEL.
  std::vector<WPARAM> want{IDOK, IDM_OK, IDM_CANCEL};
  std::vector<WPARAM> got;  // the presses (the text's focus notifications aside)
  for (WPARAM w : g_commands)
    if (HIWORD(w) == 0) got.push_back(LOWORD(w));
  EXPECT_EQ(got, want);
  EXPECT_EQ(ce::gdi::LiveObjectCount(), gdi);
  EXPECT_EQ(ce::LiveMenuCount(), menus);
}

TEST_F(Shell, APopupKeyOpensItsMenuUpward) {
  const DLGTEMPLATE* tmpl = dlg_test::ItemTemplate(IDD_ABOUT);
  g_commands.clear();
  g_barId = IDR_PASTEMENU;  // one key, "t1", a popup
  ce::sim::RunScript([&] { DialogBoxIndirectParamW(0, tmpl, 0, FrameProc, 0); },
                     [&] {
                       ASSERT_TRUE(ce::sim::PressSoftKey(u"t1"));
                       ASSERT_TRUE(ce::sim::PopupMenuOpen());
                       RECT bar = dlg_test::ScreenRect(g_menuBar), menu{};
                       // The menu's window is found by a point 4 pixels above the bar and 4 from
                       // the left edge, so a menu that opened downward or elsewhere would fail the
                       // checks below.
                       ce::sim::OnUi([&] { GetWindowRect(WindowFromPoint(POINT{4, bar.top - 4}), &menu); });
                       EXPECT_EQ(menu.bottom, bar.top);
                       EXPECT_EQ(menu.left, 0);
                       ASSERT_TRUE(ce::sim::ChooseMenuItem(u"Day"));
                       // FrameProc does not end the dialog on the chosen item's command, so the
                       // script must do it or the modal call would go on.
                       ce::sim::OnUi([&] { EndDialog(ce::sim::ActiveDialog(), 0); });
                     });
  g_barId = IDR_DIALOGBAR;
  std::erase_if(g_commands, [](WPARAM w) { return HIWORD(w) != 0; });  // focus notifications
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(LOWORD(g_commands[0]), IDM_PASTE_DAY);
}

TEST_F(Shell, MenuBarRecordsAreChecked) {
  HWND w = GestureWindow();
  SHMENUBARINFO mb{};
  // Only the size is wrong here. The same record with the right size and a menu that exists is
  // accepted further down.
  mb.cbSize = 32;
  mb.hwndParent = w;
  mb.dwFlags = SHCMBF_HMENU;
  mb.nToolBarId = IDR_DIALOGBAR;
  mb.hInstRes = dlg_test::ItemModule();
  EXPECT_FALSE(SHCreateMenuBar(&mb));
  mb.cbSize = sizeof(mb);
  mb.nToolBarId = 9999;  // no such menu
  EXPECT_FALSE(SHCreateMenuBar(&mb));
  EXPECT_EQ(mb.hwndMB, 0u);
  mb.nToolBarId = IDR_DIALOGBAR;
  // Counted after the two refused calls, so the final comparison covers just the bar that was
  // made.
  size_t menus = ce::LiveMenuCount();
  ASSERT_TRUE(SHCreateMenuBar(&mb));
  EXPECT_NE(mb.hwndMB, 0u);
  DestroyWindow(w);  // the bar goes with its parent, and its menu with it
  EXPECT_FALSE(IsWindow(mb.hwndMB));
  EXPECT_EQ(ce::LiveMenuCount(), menus);
}

TEST_F(Shell, ActivationKeepsTheRecordAndChecksItsSize) {
  HWND w = GestureWindow();
  SHACTIVATEINFO info{};
  // The record is still all zero, so its cbSize does not match and both calls refuse it.
  EXPECT_FALSE(SHHandleWMActivate(w, WA_ACTIVE, 0, &info, SHA_INPUTDIALOG));
  EXPECT_FALSE(SHHandleWMSettingChange(w, 0, 0, &info));
  EXPECT_FALSE(SHHandleWMActivate(w, WA_ACTIVE, 0, nullptr, 0));
  info.cbSize = sizeof(info);
  EXPECT_TRUE(SHHandleWMActivate(w, MAKEWPARAM(WA_ACTIVE, 0), 0, &info, SHA_INPUTDIALOG));
  EXPECT_EQ(info.fActive, 1u);
  EXPECT_EQ(info.fSipUp, 0u);
  // Deactivation stores the focused window in hwndLastFocus, so w needs the focus first.
  SetFocus(w);
  EXPECT_TRUE(SHHandleWMActivate(w, MAKEWPARAM(WA_INACTIVE, 0), 0, &info, 0));
  EXPECT_EQ(info.fActive, 0u);
  EXPECT_EQ(info.hwndLastFocus, w);
  // Taking the focus away makes the last check meaningful: w can only have it again if activation
  // restored it from the record.
  SetFocus(0);
  EXPECT_TRUE(SHHandleWMActivate(w, MAKEWPARAM(WA_ACTIVE, 0), 0, &info, 0));
  EXPECT_EQ(GetFocus(), w);  // the focus comes back
  EXPECT_TRUE(SHHandleWMSettingChange(w, SPI_SETSIPINFO, 0, &info));
  // The record is well formed, but 12345 is not the handle of a window.
  SHINITDLGINFO bad{SHIDIM_FLAGS, 12345, SHIDIF_DONEBUTTON};
  EXPECT_FALSE(SHInitDialog(&bad));
  EXPECT_FALSE(SHInitDialog(nullptr));
}

}  // namespace
