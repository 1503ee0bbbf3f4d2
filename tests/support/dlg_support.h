// Helpers for the dialog, control, menu and shell tests: a simulated device
// with a fresh window system and the draw log on, the item's templates and
// menus from its resources, a hand-built template writer, a plain host
// window that counts its timer ticks, and a recorder of messages for
// message-sequence tables.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/menu.h"
#include "ce/shell.h"
#include "ce/ui_host.h"
#include "support/device_fixture.h"

namespace dlg_test {

// A booted simulated device with an empty window system and the draw log on.
class UiTest : public ::testing::Test {
 protected:
  UiTest();
  ~UiTest() override;
  SimDevice device;
};

// The item's dialog template `id` from the program's resources (null when
// missing), and the module handle to load its menus from.
const DLGTEMPLATE* ItemTemplate(int id);
HINSTANCE ItemModule();

// The soft-key bar of the item's menu `barId` on `parent`, or 0 when it
// could not be made.
HWND MakeMenuBar(HWND parent, UINT barId);

// Gives a dialog the frame the item's dialogs have, from WM_INITDIALOG: the
// soft-key bar of the dialog bar menu and a full-screen dialog with the
// done button. The bar, or 0 when it could not be made.
HWND MakeItemDialogFrame(HWND dlg);

// Writes a template in the documented binary format.
struct ItemDef {
  DWORD style;
  int x, y, cx, cy;
  int id;
  WORD atom;  // 0x0080 button, 0x0081 edit, 0x0082 static, 0x0085 combo box
  std::u16string text;
};
std::vector<uint16_t> BuildTemplate(DWORD style, int cx, int cy, const std::u16string& caption,
                                    const std::vector<ItemDef>& items, int pointSize = 8);

// A visible top-level window covering the screen that counts its WM_TIMER
// ticks (timer 1, every `intervalMs`) and records its WM_COMMANDs.
struct HostWindow {
  explicit HostWindow(UINT intervalMs = 100);
  ~HostWindow();
  HWND hwnd = 0;
  static int ticks;
  static std::vector<WPARAM> commands;
};

// One message as a dialog procedure saw it.
struct Seen {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
// Message-sequence check: every expected message appears in `seen`, in this
// order (others may come between). `what` names the case in failures.
struct Expect {
  UINT msg;
  WPARAM wParam;  // checked unless anyWParam
  bool anyWParam = false;
};
void ExpectSequence(const std::vector<Seen>& seen, const std::vector<Expect>& expected, const char* what);

// Screen rectangle of a window, read on the UI thread.
RECT ScreenRect(HWND hwnd);

}  // namespace dlg_test
