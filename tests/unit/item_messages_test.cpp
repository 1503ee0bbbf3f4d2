// Message sequences of the item's own windows, recorded as the window system
// delivers them: the item window's tick and repaint with its host's
// answers, and a dialog's poll timer and its close by the Cancel soft key.
#include <gtest/gtest.h>

#include "accounting/tick.h"
#include "ce/dialog.h"
#include "ce/module.h"
#include "ce/net_script.h"
#include "ce/today.h"
#include "ce/ui_host.h"
#include "core/meter_state.h"
#include "dialogs/dialogs.h"
#include "dialogs/frame.h"
#include "support/device_fixture.h"
#include "support/meter_state_reset.h"
#include "support/msg_trace.h"
#include "today/item.h"

namespace {

class ItemMessages : public SimDeviceTest {
 protected:
  void SetUp() override {
    ResetMeterState();
    rec.Instance = GetModuleHandleW(nullptr);
    rec.Scale = 1;
  }
  void TearDown() override {
    ce::sim::ResetWindowSystem();
    ResetMeterState();
  }
  ce::net::ScriptedNetwork net = ce::net::InstallScripted();
};

TEST_F(ItemMessages, ATickRepaintsTheItemWithItsHostsColours) {
  MsgTrace trace;
  trace.handler = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == TODAYM_GETCOLOR) return 0;
    if (msg == TODAYM_DRAWWATERMARK) return 1;
    return std::nullopt;
  };
  HWND host = trace.Create("host", WS_POPUP | WS_VISIBLE, {0, 0, 240, 320});
  AttachLibrary(GetModuleHandleW(nullptr));
  TODAYLISTITEM record{};
  record.fEnabled = TRUE;
  HWND item = InitializeCustomItem(&record, host);
  ASSERT_NE(item, 0u);
  trace.Follow("item", item);
  ce::sim::Advance(100);  // the first paint
  trace.Clear();
  ce::sim::Advance(32000);  // the idle interval: one tick
  // The tick asks for a repaint; the paint takes the text and highlight
  // colours from the host and lets it draw the watermark behind the line.
  EXPECT_SEQUENCE(trace, {{"item", WM_TIMER, kWParam, kItemTimer},
                          {"item", WM_PAINT},
                          {"host", TODAYM_GETCOLOR, kWParam, TODAYCOLOR_HIGHLIGHT},
                          {"host", TODAYM_GETCOLOR, kWParam, TODAYCOLOR_TEXT},
                          {"host", TODAYM_DRAWWATERMARK}});
  DestroyWindow(item);
  DetachLibrary(GetModuleHandleW(nullptr));
}

TEST_F(ItemMessages, ADialogPollsAndClosesOnCancel) {
  MsgTrace trace;
  HWND dialog = 0;
  ce::sim::RunScript(
      [] {
        HRSRC found = FindResourceW(rec.Instance, MAKEINTRESOURCEW(IDD_LIMITS), RT_DIALOG);
        const void* data = LockResource(LoadResource(rec.Instance, found));
        DialogBoxIndirectParamW(rec.Instance, static_cast<const DLGTEMPLATE*>(data), 0,
                                DialogProcedureFor(IDD_LIMITS), LPARAM(&rec));
      },
      [&] {
        ce::sim::OnUi([&] {
          dialog = ce::sim::ActiveDialog();
          trace.Follow("limits", dialog);
        });
        ASSERT_NE(dialog, 0u);
        trace.Record({WM_TIMER, WM_COMMAND, WM_DESTROY, WM_NCDESTROY});
        ce::sim::Advance(300);
        EXPECT_TRUE(ce::sim::PressSoftKey(u"Cancel"));
      });
  // Polled once by its 300 ms timer, then closed by the soft key's command.
  EXPECT_SEQUENCE(trace, {{"limits", WM_TIMER, kWParam, kPollTimer},
                          {"limits", WM_COMMAND, kWParam, IDM_CANCEL},
                          {"limits", WM_DESTROY},
                          {"limits", WM_NCDESTROY}});
}

}  // namespace
