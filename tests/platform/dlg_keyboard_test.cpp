// The keyboard around modal loops: Escape cancels a dialog (through its
// right soft key when it has a bar of soft keys), a dialog that placed the
// focus nowhere still gets the keys, and the focus comes back to the window
// that had it when a dialog, a menu or a message box closes, whatever the
// user touched inside.
#include <gtest/gtest.h>

#include "resources/resource.h"
#include "support/dlg_support.h"

namespace {

class Keyboard : public dlg_test::UiTest {};

std::vector<WPARAM> g_commands;
UINT g_barId = 0;  // 0: no soft-key bar

// Records the commands; ends on IDCANCEL and the "Cancel" soft key. Leaves
// the focus where the dialog manager puts it (answers FALSE), as the item's
// dialogs do.
BOOL CancelProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      if (g_barId) {
        EXPECT_TRUE(dlg_test::MakeMenuBar(dlg, g_barId) != 0);
      }
      return FALSE;
    case WM_COMMAND:
      if (HIWORD(wParam) == 0 || HIWORD(wParam) == BN_CLICKED) g_commands.push_back(LOWORD(wParam));
      if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDM_CANCEL) EndDialog(dlg, LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

std::vector<uint16_t> EditTemplate() {
  return dlg_test::BuildTemplate(WS_POPUP | WS_CAPTION, 120, 80, u"Edit",
                                 {{WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 5, 5, 60, 12, 101, 0x0081, u""}});
}

std::vector<uint16_t> LabelTemplate() {  // no tab stop at all
  return dlg_test::BuildTemplate(WS_POPUP | WS_CAPTION, 120, 80, u"Label",
                                 {{SS_LEFT, 5, 5, 60, 8, -1, 0x0082, u"Label"}});
}

TEST_F(Keyboard, EscapeCancelsThroughTheRightSoftKeyElseIdCancel) {
  struct Case {
    const char* what;
    std::vector<uint16_t> tmpl;
    UINT bar;
    INT_PTR result;
  };
  const Case cases[] = {
      {"edit, OK/Cancel bar", EditTemplate(), IDR_DIALOGBAR, IDM_CANCEL},
      {"no tab stop, OK/Cancel bar", LabelTemplate(), IDR_DIALOGBAR, IDM_CANCEL},
      {"edit, no bar", EditTemplate(), 0, IDCANCEL},
      {"no tab stop, no bar", LabelTemplate(), 0, IDCANCEL},
      {"the right key opens a menu", EditTemplate(), IDR_PASTEMENU, IDCANCEL},
  };
  for (const Case& c : cases) {
    ce::sim::ResetWindowSystem();
    dlg_test::HostWindow host;
    g_commands.clear();
    g_barId = c.bar;
    INT_PTR result = -2;
    const auto* tmpl = reinterpret_cast<const DLGTEMPLATE*>(c.tmpl.data());
    ce::sim::RunScript([&] { result = DialogBoxIndirectParamW(0, tmpl, host.hwnd, CancelProc, 0); },
                       [&] {
                         ce::sim::PressKey(VK_ESCAPE);
                         ce::sim::Advance(10);
                         if (HWND dlg = ce::sim::ActiveDialog()) ce::sim::OnUi([&] { EndDialog(dlg, -3); });
                       });
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(g_commands, std::vector<WPARAM>{WPARAM(c.result)}) << c.what;
  }
  g_barId = 0;
}

TEST_F(Keyboard, FocusComesBackWhenADialogCloses) {
  struct Case {
    const char* what;
    std::function<void()> inside;  // what the user does in the dialog
  };
  const Case cases[] = {
      {"nothing", [] {}},
      {"typed into the edit", [] { ASSERT_TRUE(ce::sim::SetControlText(101, u"12")); }},
      {"tabbed around", [] { ce::sim::PressKey(VK_TAB); }},
  };
  auto t = EditTemplate();
  for (const Case& c : cases) {
    ce::sim::ResetWindowSystem();
    dlg_test::HostWindow host;
    // The owner is a child of the focused window, as the item is of the
    // Today screen.
    HWND child = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 40, 240, 24, host.hwnd, 0, 0, nullptr);
    SetFocus(host.hwnd);
    HWND inDialog = 0, after = 0;
    ce::sim::RunScript(
        [&] {
          DialogBoxIndirectParamW(0, reinterpret_cast<const DLGTEMPLATE*>(t.data()), child, CancelProc, 0);
          after = GetFocus();
        },
        [&] {
          c.inside();
          ce::sim::OnUi([&] { inDialog = GetFocus(); });
          ce::sim::PressKey(VK_ESCAPE);
          ce::sim::Advance(10);
        });
    EXPECT_NE(inDialog, host.hwnd) << c.what << ": the open dialog has the keyboard";
    EXPECT_EQ(after, host.hwnd) << c.what;
  }
}

// A message box takes the keyboard while it is open, and gives it back to
// the window that had it however it is closed, with or without an owner
// (the item's own boxes have none).
TEST_F(Keyboard, FocusComesBackWhenAMessageBoxCloses) {
  struct Case {
    const char* what;
    UINT type;
    bool owned;
    std::function<void()> close;
  };
  const Case cases[] = {
      {"Enter on OK", MB_OK, true, [] { ce::sim::PressKey(VK_RETURN); }},
      {"Enter on OK, no owner", MB_OK, false, [] { ce::sim::PressKey(VK_RETURN); }},
      {"OK tapped", MB_OK | MB_ICONWARNING, true, [] { EXPECT_TRUE(ce::sim::AnswerMessageBox(IDOK)); }},
      {"OK tapped, no owner", MB_OK, false, [] { EXPECT_TRUE(ce::sim::AnswerMessageBox(IDOK)); }},
      {"Escape on OK/Cancel", MB_OKCANCEL, true, [] { ce::sim::PressKey(VK_ESCAPE); }},
      {"tabbed to No, Enter", MB_YESNO, true,
       [] {
         ce::sim::PressKey(VK_TAB);
         ce::sim::PressKey(VK_RETURN);
       }},
      {"a queued answer", MB_YESNO, false, [] {
         ce::sim::QueueMessageBoxAnswer(IDYES);
         ce::sim::Advance(0);
       }},
  };
  for (const Case& c : cases) {
    ce::sim::ResetWindowSystem();
    dlg_test::HostWindow host;
    SetFocus(host.hwnd);
    HWND inBox = 0, after = 0;
    ce::sim::RunScript(
        [&] {
          MessageBoxW(c.owned ? host.hwnd : 0, u"text", u"Norvane", c.type);
          after = GetFocus();
        },
        [&] {
          ASSERT_TRUE(ce::sim::MessageBoxOpen()) << c.what;
          ce::sim::OnUi([&] { inBox = GetFocus(); });
          c.close();
          ce::sim::Advance(10);
        });
    EXPECT_FALSE(ce::sim::MessageBoxOpen()) << c.what;
    EXPECT_NE(inBox, host.hwnd) << c.what << ": the open box has the keyboard";
    EXPECT_EQ(after, host.hwnd) << c.what;
  }
}

TEST_F(Keyboard, FocusComesBackWhenAMenuCloses) {
  dlg_test::HostWindow host;
  HWND other = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, nullptr);
  SetFocus(other);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 7, u"Seven");
  HWND after = 0;
  ce::sim::RunScript(
      [&] {
        TrackPopupMenuEx(menu, TPM_LEFTALIGN, 10, 10, host.hwnd, nullptr);
        after = GetFocus();
      },
      [&] {
        // The focused window goes while the menu is open: the keys go back
        // to the menu's window, not nowhere.
        ce::sim::OnUi([&] { DestroyWindow(other); });
        ce::sim::PressKey(VK_ESCAPE);
        ce::sim::Advance(10);
      });
  EXPECT_EQ(after, host.hwnd);
  DestroyMenu(menu);
}

}  // namespace
