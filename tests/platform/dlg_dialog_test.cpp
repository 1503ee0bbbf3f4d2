// Dialogs from templates: placement in pixels through the dialog font, the
// dialog procedure's messages and results, focus and tab order, item calls,
// malformed templates, the modal loop's ticks, and nothing left behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "ce/gdi_debug.h"
#include "ce/menu_debug.h"
#include "resources/resource.h"
#include "support/dlg_support.h"

// Rectangles compare and print in the checks below.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::ostream& operator<<(std::ostream& o, const RECT& r) {
  return o << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

using dlg_test::Expect;
using dlg_test::Seen;

// Moves a rectangle without changing its size. With the negated origin of the dialog it turns
// screen coordinates into dialog-relative ones: a left of 50 in a dialog at 39 becomes 11.
RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

class Dialogs : public dlg_test::UiTest {};

// Grows with each message RecordingProc gets and is not emptied by RunDialog, so a test that looks
// at the order of messages clears it first.
std::vector<Seen> g_seen;
// What RecordingProc answers to WM_INITDIALOG. The value outlives a test, so a test whose result
// depends on the focus sets it before it opens the dialog.
BOOL g_initAnswer = FALSE;
LPARAM g_initParam = 0;

// Records a message before acting on it, so the message that ends the dialog is in the record too.
// OK ends with 42 rather than with its id, which tells a result given to EndDialog from a command
// id passed through.
BOOL RecordingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back(Seen{msg, wParam, lParam});
  switch (msg) {
    case WM_INITDIALOG:
      g_initParam = lParam;
      return g_initAnswer;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDM_OK) EndDialog(dlg, 42);
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dlg, IDCANCEL);
      // Answers TRUE for notifications such as EN_CHANGE as well, not just for the two commands
      // that end the dialog.
      return TRUE;
    default:
      return FALSE;
  }
}

// Runs dialog `tmpl` modally with `script` acting on it; answers the
// dialog's result.
INT_PTR RunDialog(const DLGTEMPLATE* tmpl, std::function<void(HWND)> script, LPARAM param = 0) {
  // Stays -2 if the modal call never gives its result; -1 is the call's own failure and -3 the
  // forced end below, so the three can be told apart.
  INT_PTR result = -2;
  // The first callable blocks inside the modal call while the second drives the dialog. Both work
  // on this function's locals by reference, and the result is read after RunScript returns.
  ce::sim::RunScript([&] { result = DialogBoxIndirectParamW(0, tmpl, 0, RecordingProc, param); },
                     [&] {
                       HWND dlg = ce::sim::ActiveDialog();
                       ASSERT_NE(dlg, 0u);
                       script(dlg);
                       // A script that leaves the dialog open, or that returns early from a failed
                       // ASSERT, still gets here, because ASSERT leaves just the lambda it stands
                       // in. Without this the modal call would have nothing to end it.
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
  // Position and size are rounded separately and then added. For edit 1002 the top is 27 x 12 / 8
  // = 40.5, so 41, and the height 13 x 12 / 8 = 19.5, so 20, which puts the bottom at 61; rounding
  // the sum of 40 units would give 60.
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
      // Screen rectangles of both windows are subtracted, so the checks hold wherever the dialog
      // is placed on the screen.
      RECT r = dlg_test::ScreenRect(c), d = dlg_test::ScreenRect(dlg);
      EXPECT_EQ(r.left - d.left, p.rect.left) << p.id;
      EXPECT_EQ(r.top - d.top, p.rect.top) << p.id;
      EXPECT_EQ(r.right - d.left, p.rect.right) << p.id;
      EXPECT_EQ(r.bottom - d.top, p.rect.bottom) << p.id;
    }
    // The labels (id -1) by their place in the template.
    struct Label { size_t index; const char16_t* text; RECT rect; };
    // The labels share the id -1, so GetDlgItem cannot tell them apart. The index is the position
    // among the dialog's children, counted from 0 and including the controls that are not labels.
    const Label labels[] = {
        {6, u"Day", {11, 45, 47, 60}},       {7, u"Month", {11, 72, 47, 86}},
        {9, u"Total", {11, 99, 47, 117}},    {10, u"Limit", {123, 15, 164, 30}},
        {11, u"Color", {77, 15, 116, 30}},   {12, u"Size/Cost", {176, 15, 224, 30}},
        {13, u"Type 0 limit to disable ", {11, 123, 119, 135}},
    };
    std::vector<HWND> children;
    ce::sim::OnUi([&] {
      // Sibling order is expected to be template order, which is what lets an index stand for a
      // template item. The walk runs on the UI thread, which owns the windows.
      for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    });
    // Must be an ASSERT: the loop below indexes up to 13 without a check of its own.
    ASSERT_EQ(children.size(), 18u);
    for (const Label& l : labels) {
      HWND c = children[l.index];
      WCHAR text[64];
      GetWindowTextW(c, text, 64);
      EXPECT_EQ(std::u16string(text), l.text);
      EXPECT_EQ(GetDlgCtrlID(c), -1);
      RECT r = dlg_test::ScreenRect(c), d = dlg_test::ScreenRect(dlg);
      EXPECT_EQ(Offset(r, -d.left, -d.top), l.rect) << l.index;
    }
    // 156 x 177 units are 234 x 266 pixels, inside the 268 between the bars.
    RECT d = dlg_test::ScreenRect(dlg);
    // The width is 156 x 6 / 4 = 234 exactly; the height is 177 x 12 / 8 = 265.5, rounded up to
    // 266.
    EXPECT_EQ(d.right - d.left, 234);
    EXPECT_EQ(d.bottom - d.top, 266);
    EXPECT_GE(d.top, SHTitleBarHeight());
    EXPECT_LE(d.bottom, 320 - SHMenuBarHeight());
  });
}

// A small dialog: two edits, a check box, a push button and a label.
std::vector<uint16_t> SmallTemplate() {
  // The order of the items is the tab order: 101, 102, 103, 104. The label stands between the two
  // edits and has no WS_TABSTOP, so the tab test proves that it is skipped.
  return dlg_test::BuildTemplate(WS_POPUP | WS_CAPTION, 120, 80, u"Small",
                                 {{WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 5, 5, 60, 12, 101, 0x0081, u""},
                                  {SS_LEFT, 70, 5, 40, 8, -1, 0x0082, u"Label"},
                                  {WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 5, 20, 60, 12, 102, 0x0081, u""},
                                  {WS_TABSTOP | BS_AUTOCHECKBOX, 5, 36, 60, 10, 103, 0x0080, u"Check"},
                                  {WS_TABSTOP | BS_PUSHBUTTON, 5, 50, 40, 14, 104, 0x0080, u"Push"}});
}

// Just a view into the vector's storage, with no copy made. The vector has to live, unresized,
// until the dialog call has returned.
const DLGTEMPLATE* AsTemplate(const std::vector<uint16_t>& t) { return reinterpret_cast<const DLGTEMPLATE*>(t.data()); }

TEST_F(Dialogs, ProcedureSeesInitThenNotificationsThenTheResultComesBack) {
  auto t = SmallTemplate();
  g_seen.clear();
  // TRUE lets the dialog manager set the focus itself, which is why EN_SETFOCUS comes before
  // WM_ACTIVATE in the sequence expected below.
  g_initAnswer = TRUE;
  HWND edit = 0, check = 0, push = 0;
  INT_PTR result = RunDialog(AsTemplate(t), [&](HWND dlg) {
    edit = GetDlgItem(dlg, 101);
    check = GetDlgItem(dlg, 103);
    push = GetDlgItem(dlg, 104);
    // Two characters go into an empty edit, and two EN_CHANGE notifications are expected for them.
    ASSERT_TRUE(ce::sim::SetControlText(101, u"ab"));
    ASSERT_TRUE(ce::sim::ClickControl(103));
    // This click gives the first BN_CLICKED of 104 and leaves the focus on the button, which the
    // RETURN below needs to produce the second one.
    ASSERT_TRUE(ce::sim::ClickControl(104));
    ce::sim::PressKey(VK_RETURN);  // the push button has the focus: RETURN clicks it
  }, 77);
  EXPECT_EQ(g_initParam, 77);
  // RETURN on the focused push button clicks it; the dialog ends on IDOK only
  // when asked, so the script ends it with -3.
  EXPECT_EQ(result, -3);
  // The font arrives before WM_INITDIALOG, whose wParam is the control about to get the focus,
  // here the first tab stop. In WM_COMMAND the low word is the control's id and the high word the
  // notification code.
  dlg_test::ExpectSequence(g_seen,
                           {{WM_SETFONT, 0, true},
                            {WM_INITDIALOG, WPARAM(edit)},
                            {WM_COMMAND, MAKEWPARAM(101, EN_SETFOCUS)},
                            {WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0)},
                            {WM_COMMAND, MAKEWPARAM(101, EN_CHANGE)},
                            {WM_COMMAND, MAKEWPARAM(101, EN_CHANGE)},
                            {WM_COMMAND, MAKEWPARAM(103, BN_CLICKED)},
                            {WM_COMMAND, MAKEWPARAM(104, BN_CLICKED)},
                            {WM_COMMAND, MAKEWPARAM(104, BN_CLICKED)}},
                           "small dialog");
  // The notifications carry the control's window in lParam.
  for (const Seen& m : g_seen) {
    if (m.msg == WM_COMMAND && LOWORD(m.wParam) == 103) {
      EXPECT_EQ(HWND(m.lParam), check);
    }
  }
  (void)push;
}

TEST_F(Dialogs, InitAnswerDecidesTheFocusAndTabWalksTheTabStops) {
  auto t = SmallTemplate();
  for (BOOL init : {TRUE, FALSE}) {
    g_initAnswer = init;
    g_seen.clear();
    RunDialog(AsTemplate(t), [&](HWND dlg) {
      HWND focus = 0;
      ce::sim::OnUi([&] { focus = GetFocus(); });
      // TRUE: the manager focuses the first tab stop before the dialog is
      // shown; FALSE: nothing then, and the shown dialog takes the keyboard
      // itself (its first tab stop) once it is active.
      EXPECT_EQ(focus, GetDlgItem(dlg, 101)) << init;
      // Finds the first record of a message with this wParam. The iterators point into g_seen and
      // become invalid if it grows, so they are used right away, before any key is pressed.
      auto at = [](UINT msg, WPARAM w) {
        return std::find_if(g_seen.begin(), g_seen.end(), [&](const Seen& m) { return m.msg == msg && m.wParam == w; });
      };
      auto focused = at(WM_COMMAND, MAKEWPARAM(101, EN_SETFOCUS)), active = at(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
      ASSERT_NE(focused, g_seen.end());
      ASSERT_NE(active, g_seen.end());
      // The record is in order of arrival, so comparing the two iterators compares times. The
      // ASSERTs above rule out end(), which would compare as later than any record.
      EXPECT_EQ(focused < active, bool(init)) << init;
      // Leaves just the script; RunDialog then closes the dialog and the loop goes on. Tab order
      // is checked once, with the focus set by the manager.
      if (!init) return;
      // TAB forward over the label, wrapping around; SHIFT-TAB back.
      const int forward[] = {102, 103, 104, 101};
      // The focus starts on 101, so the first TAB must reach 102 and the fourth wraps round to 101
      // again.
      for (int id : forward) {
        ce::sim::PressKey(VK_TAB);
        ce::sim::OnUi([&] { focus = GetFocus(); });
        EXPECT_EQ(focus, GetDlgItem(dlg, id)) << "tab to " << id;
      }
      // SHIFT is posted as separate down and up events so that it is held while TAB is pressed.
      // Going back from 101 wraps to the last tab stop, 104.
      ce::sim::PostInput({ce::sim::InputKind::KeyDown, 0, 0, VK_SHIFT});
      ce::sim::PressKey(VK_TAB);
      ce::sim::PostInput({ce::sim::InputKind::KeyUp, 0, 0, VK_SHIFT});
      ce::sim::OnUi([&] { focus = GetFocus(); });
      EXPECT_EQ(focus, GetDlgItem(dlg, 104));
    });
  }
}

// Uses three different numbers so that they cannot be confused: 1234 is kept in the window between
// messages, 5 answers the sender of WM_COMMAND, and 7 is what the modal call returns.
BOOL EndingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongW(dlg, DWL_USER, 1234);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    EXPECT_EQ(GetWindowLongW(dlg, DWL_USER), 1234);
    // Takes effect because the procedure then returns TRUE. EndDialog does not destroy the window
    // at once, so the sender still gets this answer.
    SetWindowLongW(dlg, DWL_MSGRESULT, 5);
    EndDialog(dlg, 7);
    return TRUE;
  }
  return FALSE;
}

TEST_F(Dialogs, ItemCallsAndWindowLongs) {
  auto t = SmallTemplate();
  // Calls the dialog directly because it needs EndingProc, and so has no forced end as in
  // RunDialog. The IDOK sent as the last check is what closes the dialog; keep it last.
  ce::sim::RunScript(
      [&] { EXPECT_EQ(DialogBoxIndirectParamW(0, AsTemplate(t), 0, EndingProc, 0), 7); },
      [&] {
        HWND dlg = ce::sim::ActiveDialog();
        ce::sim::OnUi([&] {
          EXPECT_TRUE(SetDlgItemTextW(dlg, 101, u"hello"));
          WCHAR buf[8];
          // The count of 4 includes the terminating null, so three characters of "hello" are
          // copied.
          EXPECT_EQ(GetDlgItemTextW(dlg, 101, buf, 4), 3u);
          EXPECT_EQ(std::u16string(buf), u"hel");
          // The buffer still holds "hel" here, so the next check proves that a missing item
          // empties it rather than leaving it alone.
          EXPECT_EQ(GetDlgItemTextW(dlg, 999, buf, 8), 0u);
          EXPECT_EQ(buf[0], 0);
          struct IntCase { const char16_t* text; BOOL isSigned; UINT value; BOOL ok; };
          // A leading blank is accepted, trailing letters and empty text are not, and a minus sign
          // needs the signed form. The last two are one past the limits: 4294967295 for unsigned
          // and 2147483647 for signed. Each failure gives 0 with the flag FALSE.
          const IntCase ints[] = {{u" 42", FALSE, 42, TRUE}, {u"-5", TRUE, UINT(-5), TRUE}, {u"-5", FALSE, 0, FALSE},
                                  {u"12abc", FALSE, 0, FALSE}, {u"", FALSE, 0, FALSE},
                                  {u"4294967296", FALSE, 0, FALSE}, {u"2147483648", TRUE, 0, FALSE}};
          for (const IntCase& c : ints) {
            SetDlgItemTextW(dlg, 102, c.text);
            // Neither TRUE nor FALSE, so a call that does not write the flag fails the check.
            BOOL ok = 2;
            EXPECT_EQ(GetDlgItemInt(dlg, 102, &ok, c.isSigned), c.value);
            EXPECT_EQ(ok, c.ok);
          }
          // The last argument makes the call read the value as signed; read as unsigned it would
          // be 4294967279.
          SetDlgItemInt(dlg, 102, UINT(-17), TRUE);
          GetDlgItemTextW(dlg, 102, buf, 8);
          EXPECT_EQ(std::u16string(buf), u"-17");
          EXPECT_TRUE(CheckDlgButton(dlg, 103, BST_CHECKED));
          EXPECT_EQ(IsDlgButtonChecked(dlg, 103), UINT(BST_CHECKED));
          EXPECT_EQ(SendDlgItemMessageW(dlg, 103, BM_GETCHECK, 0, 0), BST_CHECKED);
          EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dlg, 104)), 104);
          // One base unit each way: 4 x 6 / 4 = 6 across and 8 x 12 / 8 = 12 down.
          RECT r{0, 0, 4, 8};
          EXPECT_TRUE(MapDialogRect(dlg, &r));
          EXPECT_EQ(r.right, 6);
          EXPECT_EQ(r.bottom, 12);
          // WM_COMMAND answered TRUE: the result is DWL_MSGRESULT.
          EXPECT_EQ(SendMessageW(dlg, WM_COMMAND, IDOK, 0), 5);
        });
      });
}

TEST_F(Dialogs, MalformedTemplatesAreRefused) {
  // A template passed through the call carries no size, so each case is
  // malformed inside its own bytes.
  auto good = SmallTemplate();
  struct Case { const char* what; std::vector<uint16_t> t; };
  std::vector<Case> cases;
  cases.push_back({"all ones", std::vector<uint16_t>(16, 0xFFFF)});
  auto badClass = good;
  // A class given by atom is stored as the word 0xFFFF followed by the atom. The bound keeps i + 1
  // inside the vector, and the break leaves the later items intact.
  for (size_t i = 0; i + 1 < badClass.size(); ++i)
    if (badClass[i] == 0xFFFF && badClass[i + 1] == 0x0081) {
      badClass[i + 1] = 0x0099;  // the first item's class atom
      break;
    }
  cases.push_back({"unknown class atom", badClass});
  auto tooMany = good;
  // Style and extended style take words 0 to 3, so the item count is word 4 and, after x and y,
  // the width is word 7. The template claims 5000 items but holds five.
  tooMany[4] = 5000;  // cdit
  cases.push_back({"item count", tooMany});
  auto negative = good;
  negative[7] = uint16_t(-20);  // cx
  cases.push_back({"negative width", negative});
  // Called without RunScript: a refused template has to return at once, with no modal loop to
  // drive.
  for (const Case& c : cases)
    EXPECT_EQ(DialogBoxIndirectParamW(0, AsTemplate(c.t), 0, RecordingProc, 0), -1) << c.what;
  EXPECT_EQ(DialogBoxIndirectParamW(0, nullptr, 0, RecordingProc, 0), -1);
  EXPECT_EQ(CreateDialogIndirectParamW(0, nullptr, 0, RecordingProc, 0), 0u);
}

BOOL FrameProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  // Kept across messages, so the procedure serves one dialog at a time; it is reset on closing for
  // the next one.
  static HWND bar = 0;
  if (msg == WM_INITDIALOG) {
    bar = dlg_test::MakeItemDialogFrame(dlg);
    SetTimer(dlg, 4, 300, nullptr);
    // Two entries, so that the test can choose index 1 and tell it from the first.
    for (const char16_t* t : {u"System", u"Black"}) SendDlgItemMessageW(dlg, 1045, CB_ADDSTRING, 0, LPARAM(t));
    return FALSE;
  }
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDM_CANCEL)) {
    // Timer and bar are released before the dialog ends, since the test compares the counts of
    // live objects and menus afterwards.
    KillTimer(dlg, 4);
    if (bar) DestroyWindow(bar);
    bar = 0;
    EndDialog(dlg, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

TEST_F(Dialogs, OtherWindowsTickWhileOpenAndNothingIsLeftBehind) {
  dlg_test::HostWindow host(100);
  const DLGTEMPLATE* tmpl = dlg_test::ItemTemplate(IDD_LIMITS);
  ASSERT_NE(tmpl, nullptr);
  // Counted after the host window exists, so that what the host holds is part of the baseline.
  size_t gdiBefore = ce::gdi::LiveObjectCount(), menusBefore = ce::LiveMenuCount();
  ce::sim::RunScript([&] { EXPECT_EQ(DialogBoxIndirectParamW(0, tmpl, host.hwnd, FrameProc, 0), IDM_CANCEL); },
                     [&] {
                       int before = dlg_test::HostWindow::ticks;
                       // The host ticks every 100 ms, so 1000 ms of simulated time must give 10
                       // ticks even though the owner is disabled.
                       ce::sim::Advance(1000);
                       EXPECT_EQ(dlg_test::HostWindow::ticks - before, 10);
                       EXPECT_FALSE(IsWindowEnabled(host.hwnd));  // the owner waits
                       ASSERT_TRUE(ce::sim::ChooseComboEntry(1045, 1));
                       ce::sim::OnUi([&] {
                         EXPECT_EQ(SendDlgItemMessageW(ce::sim::ActiveDialog(), 1045, CB_GETCURSEL, 0, 0), 1);
                       });
                       // Arrives as IDM_CANCEL, which runs the clean-up in FrameProc and becomes
                       // the result checked above.
                       ASSERT_TRUE(ce::sim::PressSoftKey(u"Cancel"));
                     });
  EXPECT_TRUE(IsWindowEnabled(host.hwnd));
  EXPECT_EQ(ce::gdi::LiveObjectCount(), gdiBefore);
  EXPECT_EQ(ce::LiveMenuCount(), menusBefore);
}

}  // namespace
