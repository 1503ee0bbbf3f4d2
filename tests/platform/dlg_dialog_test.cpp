// Dialogs from templates: placement in pixels through the dialog font, the
// dialog procedure's messages and results, focus and tab order, item calls,
// malformed templates, the modal loop's ticks, and nothing left behind.
#include <gtest/gtest.h>

#include "ce/gdi_debug.h"
#include "resources/resource.h"
#include "support/dlg_support.h"

namespace {

using dlg_test::Expect;
using dlg_test::Seen;

class Dialogs : public dlg_test::UiTest {};

std::vector<Seen> g_seen;
BOOL g_initAnswer = FALSE;
LPARAM g_initParam = 0;

BOOL RecordingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back(Seen{msg, wParam, lParam});
  switch (msg) {
    case WM_INITDIALOG:
      g_initParam = lParam;
      return g_initAnswer;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDM_OK) EndDialog(dlg, 42);
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dlg, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

// Runs dialog `tmpl` modally with `script` acting on it; answers the
// dialog's result.
INT_PTR RunDialog(const DLGTEMPLATE* tmpl, std::function<void(HWND)> script, LPARAM param = 0) {
  INT_PTR result = -2;
  ce::sim::RunScript([&] { result = DialogBoxIndirectParamW(0, tmpl, 0, RecordingProc, param); },
                     [&] {
                       HWND dlg = ce::sim::ActiveDialog();
                       ASSERT_NE(dlg, 0u);
                       script(dlg);
                       if (IsWindow(dlg)) ce::sim::OnUi([&] { EndDialog(dlg, -3); });
                     });
  return result;
}

TEST_F(Dialogs, LimitsControlsSitWhereTheFontPutsThem) {
  const DLGTEMPLATE* tmpl = dlg_test::ItemTemplate(IDD_LIMITS);
  ASSERT_NE(tmpl, nullptr);
  // Dialog units x 6 / 4 across and x 12 / 8 down (rounded), relative to the
  // dialog's client area. Combo boxes are as high as their closed box: the
  // 12-pixel font and 3 pixels above and below it.
  struct Place { int id; RECT rect; };
  const Place places[] = {
      {1002, {117, 41, 168, 61}},  // edit 78,27 34x13
      {1003, {117, 68, 168, 89}},  // edit 78,45 34x14
      {1004, {117, 96, 168, 117}},
      {1037, {176, 42, 224, 60}},  // combo 117,28 32 wide
      {1038, {176, 71, 224, 89}},
      {1039, {176, 99, 224, 117}},
      {1040, {11, 143, 86, 158}},  // check box 7,95 50x10
      {1041, {92, 143, 221, 158}},
      {1045, {47, 39, 109, 57}},
      {1046, {47, 71, 109, 89}},
      {1047, {47, 98, 109, 116}},
  };
  RunDialog(tmpl, [&](HWND dlg) {
    for (const Place& p : places) {
      HWND c = GetDlgItem(dlg, p.id);
      ASSERT_NE(c, 0u) << p.id;
      RECT r = dlg_test::ScreenRect(c), d = dlg_test::ScreenRect(dlg);
      EXPECT_EQ(r.left - d.left, p.rect.left) << p.id;
      EXPECT_EQ(r.top - d.top, p.rect.top) << p.id;
      EXPECT_EQ(r.right - d.left, p.rect.right) << p.id;
      EXPECT_EQ(r.bottom - d.top, p.rect.bottom) << p.id;
    }
    // 156 x 177 units are 234 x 266 pixels, inside the 268 between the bars.
    RECT d = dlg_test::ScreenRect(dlg);
    EXPECT_EQ(d.right - d.left, 234);
    EXPECT_EQ(d.bottom - d.top, 266);
    EXPECT_GE(d.top, SHTitleBarHeight());
    EXPECT_LE(d.bottom, 320 - SHMenuBarHeight());
  });
}

}  // namespace
