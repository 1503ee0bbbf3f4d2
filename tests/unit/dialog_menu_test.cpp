// The dialogs opened as the user opens them: a tap-and-hold on the item, a
// main-menu command, the dialog filled in; then what the item draws while
// the dialog is open and after it has closed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/gdi_debug.h"
#include "ce/module.h"
#include "ce/msgbox.h"
#include "ce/net_script.h"
#include "ce/today.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "dialogs/custom_view_dialog.h"
#include "dialogs/settings_dialog.h"
#include "resources/resource.h"
#include "support/device_fixture.h"
#include "support/meter_state_reset.h"
#include "today/item.h"

namespace {

// A stand-in for the Today screen: answers the colour and watermark
// requests with a white page and black text.
LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TODAYM_GETCOLOR) return wParam == TODAYCOLOR_TEXT ? 0x000000 : 0x00C08040;
  if (message == TODAYM_DRAWWATERMARK) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

class DialogMenu : public SimDeviceTest {
 protected:
  void SetUp() override {
    ResetMeterState();
    ce::sim::ClearMessageBoxes();
    ce::gdi::EnableDrawLog(true);
    net.AddEntry(u"GPRS");
  }
  void TearDown() override {
    ce::sim::ResetWindowSystem();
    ce::gdi::ClearDrawLog();
    ResetMeterState();
  }

  // Loads the item under a host window, then runs `script`.
  void Run(const std::function<void()>& script) {
    ce::sim::RunScript(
        [this] {
          WNDCLASSW wc = {};
          wc.lpfnWndProc = HostProc;
          wc.lpszClassName = u"TestTodayHost";
          RegisterClassW(&wc);
          host = CreateWindowExW(0, u"TestTodayHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, ce::sim::ScreenWidth(),
                                 ce::sim::ScreenHeight(), 0, 0, 0, nullptr);
          AttachLibrary(GetModuleHandleW(nullptr));
          TODAYLISTITEM record = {};
          record.fEnabled = TRUE;
          item = InitializeCustomItem(&record, host);
        },
        [&] {
          ASSERT_NE(item, 0u);
          script();
          while (ce::sim::MessageBoxOpen()) ce::sim::AnswerMessageBox(IDOK);
        });
  }

  // Tap-and-hold on the item's text, then the main-menu entry `command`.
  void OpenFromMenu(const char16_t* command) {
    ce::sim::Hold(100, 10);
    ASSERT_TRUE(ce::sim::PopupMenuOpen());
    ASSERT_TRUE(ce::sim::ChooseMenuItem(command));
    ASSERT_NE(ce::sim::ActiveDialog(), 0u) << "no dialog after the menu";
  }

  // The item's last line of text, with the font it was drawn in.
  ce::gdi::DrawRecord LastText() {
    ce::gdi::DrawRecord last;
    ce::sim::OnUi([&] {
      for (const auto& r : ce::gdi::DrawLog(item))
        if (r.call == "DrawTextW") last = r;
    });
    return last;
  }

  HWND host = 0;
  HWND item = 0;
  ce::net::ScriptedNetwork net = ce::net::InstallScripted();
};

TEST_F(DialogMenu, SettingsFontSizeShowsOnTheItemWhileOpenAndAfterCancel) {
  Run([&] {
    ce::sim::Advance(100);
    EXPECT_EQ(LastText().fontHeight, 14);
    OpenFromMenu(u"Settings");
    EXPECT_TRUE(ce::sim::SetControlText(IDC_FONTSIZE, u"20"));
    ce::sim::Advance(300);
    EXPECT_EQ(rec.fstop, 20);
    ce::sim::Advance(40000);  // the item's next tick repaints it under the open dialog
    EXPECT_EQ(LastText().fontHeight, 20);
    EXPECT_TRUE(ce::sim::PressSoftKey(u"Cancel"));
    EXPECT_EQ(ce::sim::ActiveDialog(), 0u);
    ce::sim::Advance(100);
    EXPECT_EQ(LastText().fontHeight, 20);  // Cancel undoes nothing
  });
}

TEST_F(DialogMenu, CustomViewOkShowsTheOfflineTemplateOnTheItem) {
  Run([&] {
    OpenFromMenu(u"Custom view");
    EXPECT_TRUE(ce::sim::ClickControl(IDC_CUSTOM));
    ce::sim::OnUi([&] {
      HWND dialog = ce::sim::ActiveDialog();
      SendDlgItemMessageW(dialog, IDC_TEMPLATE_CHOICE, CB_SETCURSEL, 3, 0);  // "Offline 2 ": offline, default view
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_TEMPLATE_CHOICE, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, IDC_TEMPLATE_CHOICE)));
    });
    EXPECT_TRUE(ce::sim::SetControlText(IDC_TEMPLATE_TEXT, u"Hello"));
    EXPECT_TRUE(ce::sim::PressSoftKey(u"OK"));  // without "Save"
    EXPECT_EQ(ce::sim::ActiveDialog(), 0u);
    ce::sim::Advance(100);
    EXPECT_EQ(std::u16string(rec.Offline2), u"Hello");
    EXPECT_EQ(LastText().text, u"Hello");
  });
}

TEST_F(DialogMenu, EachDialogOpensFromItsMenuCommand) {
  const struct {
    const char16_t* command;
    const char16_t* title;
  } cases[] = {{u"Tariff", u"Tariff"}, {u"Settings", u"Settings"}, {u"Custom view", u"Custom view"},
               {u"Limits", u"Limits"}, {u"About", u"About"}};
  Run([&] {
    for (const auto& c : cases) {
      OpenFromMenu(c.command);
      WCHAR title[32] = {};
      ce::sim::OnUi([&] { GetWindowTextW(ce::sim::ActiveDialog(), title, 32); });
      EXPECT_EQ(std::u16string(title), c.title);
      EXPECT_TRUE(ce::sim::PressDoneButton());
      EXPECT_EQ(ce::sim::ActiveDialog(), 0u);
    }
  });
}

// A dialog whose template the module cannot find opens nothing, and the item
// is repainted all the same; About, as ever, repaints nothing.
TEST_F(DialogMenu, MissingDialogTemplateOpensNothingAndTheItemStillRepaints) {
  constexpr HINSTANCE kNoSuchModule = 0x7FFF0000u;
  const struct {
    const char* name;
    int command;
    bool repaint;
  } cases[] = {{"Tariff", IDM_TARIFF, true}, {"Settings", IDM_SETTINGS, true}, {"Custom view", IDM_CUSTOMVIEW, true},
               {"Limits", IDM_LIMITS, true}, {"About", IDM_ABOUT, false}};
  Run([&] {
    const HINSTANCE own = rec.Instance;
    for (const auto& c : cases) {
      ce::sim::RunPending();
      ce::sim::OnUi([&] {
        ce::gdi::ClearDrawLog();
        rec.Instance = kNoSuchModule;
        SendMessageW(item, WM_COMMAND, WPARAM(c.command), 0);
        rec.Instance = own;
      });
      EXPECT_EQ(ce::sim::ActiveDialog(), 0u) << c.name;
      while (ce::sim::ActiveDialog() != 0) ce::sim::PressDoneButton();
      ce::sim::RunPending();
      size_t texts = 0;
      ce::sim::OnUi([&] {
        for (const auto& r : ce::gdi::DrawLog(item)) texts += r.call == "DrawTextW" ? 1 : 0;
      });
      EXPECT_EQ(texts, c.repaint ? 1u : 0u) << c.name;
    }
  });
}

}  // namespace
