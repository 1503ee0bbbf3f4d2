// Pictures of the Settings dialog (template 109 inside the full-screen frame
// with its soft keys) and of the main menu (menu 101), at 240 and 480 pixels
// wide, written as PNG files into the test's working folder for review. The
// checks are geometric (every control lies inside the dialog, none overlaps
// another) and of pixels: each PNG holds the screen it was taken from, and
// the menu and the message box match the reviewed copies in docs/.
#include <gtest/gtest.h>

#include "ce/gdi_debug.h"
#include "resources/resource.h"
#include "support/dlg_support.h"
#include "support/gdi_support.h"
#include "support/png_compare.h"

namespace {

class Snapshots : public dlg_test::UiTest, public ::testing::WithParamInterface<int> {};

// Takes a snapshot into the working folder; empty when the PNG holds the
// screen as composed (and, with a `reference` name, matches docs/ too).
std::string SnapshotDiffers(const std::string& name, const std::string& reference = "") {
  const std::string path = gdi_test::OutputPath(name);
  std::string error;
  if (!ce::sim::Snapshot(path, &error)) return error;
  ce::gdi::Surface screen;
  ce::sim::OnUi([&] { ce::sim::ComposeScreen(&screen); });
  std::string diff = png_test::DiffersFromSurface(path, screen);
  if (diff.empty() && !reference.empty()) diff = png_test::DiffersFromReference(path, reference);
  return diff;
}

HWND g_bar = 0;

BOOL SettingsLikeProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      for (const char16_t* t : {u"GPRS", u"GPRS 2", u"Work"})
        SendDlgItemMessageW(dlg, 1010, CB_ADDSTRING, 0, LPARAM(t));
      SendDlgItemMessageW(dlg, 1010, CB_SETCURSEL, 0, 0);
      for (int i = 1; i <= 31; ++i) {
        std::u16string t = i < 10 ? std::u16string(1, char16_t(u'0' + i))
                                  : std::u16string{char16_t(u'0' + i / 10), char16_t(u'0' + i % 10)};
        SendDlgItemMessageW(dlg, 1021, CB_ADDSTRING, 0, LPARAM(t.c_str()));
      }
      SendDlgItemMessageW(dlg, 1021, CB_SETCURSEL, 14, 0);
      for (const char16_t* t : {u"System", u"Black", u"Red", u"Green", u"Blue", u"Yellow", u"Gray", u"White"})
        SendDlgItemMessageW(dlg, 1044, CB_ADDSTRING, 0, LPARAM(t));
      SendDlgItemMessageW(dlg, 1044, CB_SETCURSEL, 0, 0);
      for (const char16_t* t : {u"Not selectable", u"Connect/Disconnect", u"Show menu", u"Change view "})
        SendDlgItemMessageW(dlg, 1050, CB_ADDSTRING, 0, LPARAM(t));
      SendDlgItemMessageW(dlg, 1050, CB_SETCURSEL, 2, 0);
      for (const char16_t* t : {u"Userinteractive", u"Userbackground", u"Useridle"})
        SendDlgItemMessageW(dlg, 1056, CB_ADDSTRING, 0, LPARAM(t));
      SendDlgItemMessageW(dlg, 1056, CB_SETCURSEL, 0, 0);
      SetDlgItemTextW(dlg, 1012, u"12");
      SetDlgItemTextW(dlg, 1008, u"\\My Documents\\gprs.log");
      SetDlgItemTextW(dlg, 1009, u"USD");
      CheckDlgButton(dlg, 1027, BST_CHECKED);
      CheckDlgButton(dlg, 1051, BST_CHECKED);
      g_bar = dlg_test::MakeItemDialogFrame(dlg);
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) EndDialog(dlg, IDOK);
      return TRUE;
    default:
      return FALSE;
  }
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_P(Snapshots, SettingsDialogAndMainMenu) {
  int width = GetParam();
  ce::sim::SetScreenSize(width, width * 4 / 3);
  const DLGTEMPLATE* tmpl = dlg_test::ItemTemplate(IDD_SETTINGS);
  ASSERT_NE(tmpl, nullptr);
  std::string suffix = "-" + std::to_string(width) + ".png";
  ce::sim::RunScript(
      [&] { DialogBoxIndirectParamW(0, tmpl, 0, SettingsLikeProc, 0); },
      [&] {
        HWND dlg = ce::sim::ActiveDialog();
        ASSERT_NE(dlg, 0u);
        RECT d = dlg_test::ScreenRect(dlg);
        std::vector<RECT> rects;
        ce::sim::OnUi([&] {
          for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT r;
            GetWindowRect(c, &r);
            rects.push_back(r);
          }
        });
        for (size_t i = 0; i < rects.size(); ++i) {
          EXPECT_GE(rects[i].left, d.left);
          EXPECT_LE(rects[i].right, d.right);
          EXPECT_LE(rects[i].bottom, d.bottom);
          for (size_t j = i + 1; j < rects.size(); ++j) EXPECT_FALSE(Overlap(rects[i], rects[j])) << i << " " << j;
        }
        EXPECT_EQ(SnapshotDiffers("dialog-109" + suffix), "");
        // The action box dropped open.
        ASSERT_TRUE(ce::sim::ClickControl(1021));
        EXPECT_EQ(SnapshotDiffers("dialog-109-list" + suffix), "");
        ce::sim::Tap(1, 1);
        ce::sim::OnUi([&] { EndDialog(dlg, IDOK); });
      });
  // The main menu at a tap near the top left of the item.
  dlg_test::HostWindow host;
  HMENU menu = LoadMenuW(dlg_test::ItemModule(), MAKEINTRESOURCEW(IDR_MAINMENU));
  ASSERT_NE(menu, 0u);
  ce::sim::RunScript([&] { TrackPopupMenuEx(GetSubMenu(menu, 0), 0, 30 * width / 240, 60 * width / 240, host.hwnd, nullptr); },
                     [&] {
                       ASSERT_TRUE(ce::sim::PopupMenuOpen());
                       EXPECT_EQ(SnapshotDiffers("menu-101" + suffix, "menu-101" + suffix), "");
                       ce::sim::PressKey(VK_ESCAPE);
                     });
  DestroyMenu(menu);
  // A message box over the item.
  ce::sim::RunScript([&] { MessageBoxW(host.hwnd, u"Delete logfile ?", u"Norvane", MB_YESNO | MB_ICONQUESTION); },
                     [&] {
                       EXPECT_EQ(SnapshotDiffers("msgbox" + suffix, "msgbox" + suffix), "");
                       EXPECT_TRUE(ce::sim::AnswerMessageBox(IDNO));
                     });
}

BOOL AboutLikeProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SetDlgItemTextW(dlg, 1002, u"Norvane 1.0\r\nA traffic and cost meter for the Today screen\r\n2008");
    SHINITDLGINFO init{SHIDIM_FLAGS, dlg, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
    SHInitDialog(&init);
    return FALSE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) EndDialog(dlg, IDOK);
  return msg == WM_COMMAND;
}

TEST_P(Snapshots, AboutDialog) {
  int width = GetParam();
  ce::sim::SetScreenSize(width, width * 4 / 3);
  const DLGTEMPLATE* tmpl = dlg_test::ItemTemplate(IDD_ABOUT);
  ASSERT_NE(tmpl, nullptr);
  ce::sim::RunScript([&] { EXPECT_EQ(DialogBoxIndirectParamW(0, tmpl, 0, AboutLikeProc, 0), IDOK); },
                     [&] {
                       EXPECT_EQ(SnapshotDiffers("dialog-130-" + std::to_string(width) + ".png"), "");
                       EXPECT_TRUE(ce::sim::PressDoneButton());
                     });
}

INSTANTIATE_TEST_SUITE_P(Widths, Snapshots, ::testing::Values(240, 480));

}  // namespace
