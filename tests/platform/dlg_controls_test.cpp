// The standard controls: EDIT (typing, keys, limit, selection, read-only,
// numbers, scrolling), COMBOBOX (entries, selection, the drop-down's edit
// field, the dropped list and its notifications), BUTTON (push, check boxes,
// taps that leave) and STATIC (alignment and word break).
#include <gtest/gtest.h>

#include "ce/gdi_debug.h"
#include "support/dlg_support.h"

namespace {

using dlg_test::Expect;
using dlg_test::Seen;

// Builds one dialog template with all the controls and drives it in two ways. Open makes a
// modeless dialog whose controls get messages straight from the test. The scripted tests give
// RunScript one function that runs the dialog modally and another that taps and types, sends its
// messages inside OnUi, and ends the dialog with EndDialog. Proc logs what the dialog receives in
// g_seen, which a scripted test clears before it starts and reads afterwards. Painting is checked
// through the draw log, cleared just before the paint of interest.
class Controls : public dlg_test::UiTest {};

// Shared by every dialog that uses Proc, so entries carry over from one test to the next until a
// test clears them.
std::vector<Seen> g_seen;

// TRUE for WM_INITDIALOG lets the dialog manager set the first focus; FALSE for the rest leaves
// the message to the default handling.
BOOL Proc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back(Seen{msg, wParam, lParam});
  return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// ES_AUTOHSCROLL lets the text grow past the width of the box. Control 202 spells out its styles
// to go without it.
constexpr DWORD kEdit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// Each row gives style, position, size, id, class and text. The classes are the predefined numbers
// of dialog templates: 0x0080 button, 0x0081 edit, 0x0082 static and 0x0085 combo box. The tests
// find controls by these ids, and the case tables rely on the styles given here, so change them
// together.
std::vector<uint16_t> Template() {
  return dlg_test::BuildTemplate(
      WS_POPUP | WS_CAPTION, 156, 177, u"Controls",
      {{kEdit, 5, 5, 60, 12, 201, 0x0081, u""},
       {WS_TABSTOP | WS_BORDER, 70, 5, 30, 12, 202, 0x0081, u""},  // no ES_AUTOHSCROLL
       {kEdit | ES_NUMBER, 105, 5, 40, 12, 203, 0x0081, u""},
       {WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL | CBS_DISABLENOSCROLL, 5, 22, 60, 50, 301, 0x0085, u""},
       {WS_TABSTOP | CBS_DROPDOWN | WS_VSCROLL, 70, 22, 60, 50, 302, 0x0085, u""},
       {WS_TABSTOP | BS_AUTOCHECKBOX, 5, 80, 60, 10, 401, 0x0080, u"Auto"},
       {WS_TABSTOP | BS_CHECKBOX, 70, 80, 60, 10, 402, 0x0080, u"Plain"},
       {WS_TABSTOP | BS_PUSHBUTTON, 5, 95, 40, 14, 403, 0x0080, u"Push"},
       {SS_LEFT, 5, 115, 60, 20, 501, 0x0082, u"Left label text"},
       {SS_CENTER, 70, 115, 40, 20, 502, 0x0082, u"Centre"},
       {SS_RIGHT, 115, 115, 35, 20, 503, 0x0082, u"Right"}});
}

// A modeless dialog of the template above, for direct messages.
struct Open {
  // Must stay above dlg: members are initialised in the order of declaration, and creating the
  // dialog reads this template.
  std::vector<uint16_t> t = Template();
  HWND dlg = CreateDialogIndirectParamW(0, reinterpret_cast<const DLGTEMPLATE*>(t.data()), 0, Proc, 0);
  ~Open() {
    if (IsWindow(dlg)) DestroyWindow(dlg);
  }
  HWND operator[](int id) const { return GetDlgItem(dlg, id); }
};

// Cuts off a text of more than 255 units, which is well above the 99 that the longest one here
// reaches.
std::u16string TextOf(HWND w) {
  WCHAR buf[256];
  GetWindowTextW(w, buf, 256);
  return buf;
}

// Edit keys in a case: characters are typed, these stand for keys.
constexpr char16_t kLeft = 0xE000, kRight = 0xE001, kHome = 0xE002, kEnd = 0xE003, kDel = 0xE004, kSelAll = 0xE005;

void Keys(HWND edit, std::u16string_view keys) {
  for (char16_t k : keys) {
    switch (k) {
      case kLeft: SendMessageW(edit, WM_KEYDOWN, VK_LEFT, 0); break;
      case kRight: SendMessageW(edit, WM_KEYDOWN, VK_RIGHT, 0); break;
      case kHome: SendMessageW(edit, WM_KEYDOWN, VK_HOME, 0); break;
      case kEnd: SendMessageW(edit, WM_KEYDOWN, VK_END, 0); break;
      case kDel: SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 0); break;
      // From 0 to -1 means the whole text.
      case kSelAll: SendMessageW(edit, EM_SETSEL, 0, -1); break;
      default: SendMessageW(edit, WM_CHAR, k, 0); break;
    }
  }
}

TEST_F(Controls, EditTypingKeysAndLimit) {
  // The caret is compared with both ends of the selection, so a case also demands that nothing is
  // left selected.
  struct Case {
    const char* what;
    int id;
    size_t limit;  // 0: the default
    std::u16string start, keys, text;
    DWORD caret;
    bool readOnly = false;
  };
  std::u16string k;
  const Case cases[] = {
      {"typing stops at the limit", 201, 5, u"", u"abcdefg", u"abcde", 5},
      {"insertion stops at the limit", 201, 5, u"abc", std::u16string{kHome} + u"XYZ", u"XYabc", 2},
      {"backspace", 201, 0, u"abcd", std::u16string{kEnd, u'\b'}, u"abc", 3},
      {"backspace at the start", 201, 0, u"abcd", std::u16string{kHome, u'\b'}, u"abcd", 0},
      {"delete", 201, 0, u"abcd", std::u16string{kHome, kDel}, u"bcd", 0},
      {"delete at the end", 201, 0, u"abcd", std::u16string{kEnd, kDel}, u"abcd", 4},
      {"left and right", 201, 0, u"abc", std::u16string{kEnd, kLeft, kLeft, u'X', kRight, u'Y'}, u"aXbYc", 4},
      {"a selection is replaced", 201, 0, u"abc", std::u16string{kSelAll} + u"Z", u"Z", 1},
      {"controls are not text", 201, 0, u"", u"a\tb\r\x1b", u"ab", 2},
      {"read-only takes nothing", 201, 0, u"abc", std::u16string{kEnd} + u"x\b", u"abc", 3, true},
      {"numbers only", 203, 0, u"", u"1a2-3", u"123", 3},
      {"without auto-scroll the width ends it", 202, 0, u"", std::u16string(60, u'W'), u"", 0},
  };
  for (const Case& c : cases) {
    Open o;
    HWND e = o[c.id];
    if (c.limit) SendMessageW(e, EM_LIMITTEXT, c.limit, 0);
    // No case depends on where this leaves the caret: each one with a start text begins its keys
    // with Home, End or select-all.
    SetWindowTextW(e, c.start.c_str());
    if (c.readOnly) SendMessageW(e, EM_SETREADONLY, TRUE, 0);
    // In "left and right" the caret goes from 3 back to 1, X makes aXbc with the caret at 2, Right
    // moves it to 3, and Y gives aXbYc with the caret at 4.
    Keys(e, c.keys);
    std::u16string text = TextOf(e);
    // The exact count depends on the width of the font's W, so a range of 3 to 9 replaces the text
    // and caret of the table.
    if (c.id == 202) {
      // As many W as fit in 45 pixels, and no more.
      EXPECT_GT(text.size(), 2u) << c.what;
      EXPECT_LT(text.size(), 10u) << c.what;
      continue;
    }
    EXPECT_EQ(text, c.text) << c.what;
    // No case expects 99, so a call that fails to write the two values is noticed.
    DWORD lo = 99, hi = 99;
    SendMessageW(e, EM_GETSEL, WPARAM(&lo), LPARAM(&hi));
    EXPECT_EQ(lo, c.caret) << c.what;
    EXPECT_EQ(hi, c.caret) << c.what;
  }
}

TEST_F(Controls, ReplaceSelectionPastesAtTheCaretWithinTheLimit) {
  Open o;
  HWND e = o[201];
  SendMessageW(e, EM_LIMITTEXT, 99, 0);
  EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 99);
  SetWindowTextW(e, u"%DC");
  // Equal ends select nothing, so the replacement below is a plain insertion after the "%".
  SendMessageW(e, EM_SETSEL, 1, 1);
  SendMessageW(e, EM_REPLACESEL, 0, LPARAM(u"xy"));
  EXPECT_EQ(TextOf(e), u"%xyDC");
  std::u16string long98(98, u'a');
  SetWindowTextW(e, long98.c_str());
  // One place is left and two characters are pasted, which shows that a paste is cut to fit
  // instead of being refused whole.
  SendMessageW(e, EM_SETSEL, 98, 98);
  SendMessageW(e, EM_REPLACESEL, 0, LPARAM(u"%C"));
  EXPECT_EQ(TextOf(e), long98 + u"%");  // the 100th character is refused
  EXPECT_EQ(GetWindowTextLengthW(e), 99);
  // A start of -1 drops the selection; an end past the text means its end.
  SendMessageW(e, EM_SETSEL, 2, 500);
  // Without pointers the answer comes packed, the start in the low word and the end in the high
  // word. The 500 has become 99, the length of the text.
  EXPECT_EQ(DWORD(SendMessageW(e, EM_GETSEL, 0, 0)), DWORD(MAKELONG(2, 99)));
  SendMessageW(e, EM_SETSEL, WPARAM(-1), 0);
  EXPECT_EQ(DWORD(SendMessageW(e, EM_GETSEL, 0, 0)), DWORD(MAKELONG(99, 99)));
}

TEST_F(Controls, EditScrollsToKeepTheCaretInView) {
  Open o;
  HWND e = o[201];
  SetFocus(e);
  std::u16string typed;
  // The alphabet starts over after 26 letters, so the tail that is shown can be told from the
  // start of the text.
  for (int i = 0; i < 40; ++i) typed.push_back(char16_t(u'a' + i % 26));
  Keys(e, typed);
  ce::gdi::ClearDrawLog();
  UpdateWindow(e);
  std::u16string shown;
  // The last DrawTextW in the log wins.
  for (const auto& r : ce::gdi::DrawLog(e))
    if (r.call == "DrawTextW") shown = r.text;
  ASSERT_FALSE(shown.empty());
  EXPECT_LT(shown.size(), typed.size());
  EXPECT_EQ(typed.substr(typed.size() - shown.size()), shown);  // the end is shown
  Keys(e, std::u16string{kHome});
  ce::gdi::ClearDrawLog();
  UpdateWindow(e);
  for (const auto& r : ce::gdi::DrawLog(e))
    if (r.call == "DrawTextW") shown = r.text;
  // If the second paint drew no text, shown would still hold the shorter tail and this would fail.
  EXPECT_EQ(shown, typed);  // from the start again (clipped by the control)
}

TEST_F(Controls, ComboEntriesAndSelection) {
  Open o;
  HWND list = o[301], box = o[302];
  for (HWND c : {list, box}) {
    EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(c, CB_GETLBTEXTLEN, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(c, CB_ADDSTRING, 0, LPARAM(u"mB")), 0);
    EXPECT_EQ(SendMessageW(c, CB_ADDSTRING, 0, LPARAM(u"USD")), 1);
    // Inserting at 0 pushes the others down, so the order is now B, mB, USD. The indexes below
    // count on it.
    EXPECT_EQ(SendMessageW(c, CB_INSERTSTRING, 0, LPARAM(u"B")), 0);
    // Index 9 lies past the end, and the count of 3 below confirms that nothing was added.
    EXPECT_EQ(SendMessageW(c, CB_INSERTSTRING, 9, LPARAM(u"x")), CB_ERR);
    EXPECT_EQ(SendMessageW(c, CB_GETCOUNT, 0, 0), 3);
    // A start of -1 searches from the first entry. Case is ignored, but the whole entry must
    // match, so "US" does not find "USD".
    EXPECT_EQ(SendMessageW(c, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"usd")), 2);
    EXPECT_EQ(SendMessageW(c, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"US")), CB_ERR);
    EXPECT_EQ(SendMessageW(c, CB_SETCURSEL, 1, 0), 1);
    WCHAR buf[16];
    EXPECT_EQ(SendMessageW(c, CB_GETLBTEXT, 1, LPARAM(buf)), 2);
    EXPECT_EQ(std::u16string(buf), u"mB");
    EXPECT_EQ(TextOf(c), u"mB");  // the box shows the selected entry
    // An index out of range does more than fail: it also drops the current selection and empties
    // the shown text.
    EXPECT_EQ(SendMessageW(c, CB_SETCURSEL, 7, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(TextOf(c), u"");
    // Selects an entry first, so that the reset has a selection to drop.
    SendMessageW(c, CB_SETCURSEL, 2, 0);
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(c, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), CB_ERR);
  }
  EXPECT_EQ(SendMessageW(list, CB_LIMITTEXT, 5, 0), CB_ERR);  // no edit field
  EXPECT_EQ(SendMessageW(box, CB_LIMITTEXT, 5, 0), TRUE);
}

TEST_F(Controls, TypingIntoADropDownLeavesNoSelection) {
  auto t = Template();
  g_seen.clear();
  ce::sim::RunScript(
      [&] { DialogBoxIndirectParamW(0, reinterpret_cast<const DLGTEMPLATE*>(t.data()), 0, Proc, 0); },
      [&] {
        HWND dlg = ce::sim::ActiveDialog();
        HWND box = GetDlgItem(dlg, 302);
        ce::sim::OnUi([&] {
          for (const char16_t* e : {u"Userinteractive", u"Userbackground", u"Useridle"})
            SendMessageW(box, CB_ADDSTRING, 0, LPARAM(e));
          SendMessageW(box, CB_SETCURSEL, 1, 0);
          SendMessageW(box, CB_LIMITTEXT, 6, 0);
        });
        ASSERT_TRUE(ce::sim::SetControlText(302, u"Userxyz"));
        ce::sim::OnUi([&] {
          // Entry 1 was selected before, so CB_ERR shows that typing took the selection away.
          EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), CB_ERR);
          EXPECT_EQ(TextOf(box), u"Userxy");  // the limit holds
        });
        // Picking an entry selects it again.
        ASSERT_TRUE(ce::sim::ChooseComboEntry(302, u"Useridle"));
        // "Useridle" is entry 2. Its 8 characters stay whole although the limit is 6, so the limit
        // binds typed text and not a picked entry.
        ce::sim::OnUi([&] {
          EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 2);
          EXPECT_EQ(TextOf(box), u"Useridle");
          EndDialog(dlg, 0);
        });
      });
  dlg_test::ExpectSequence(g_seen,
                           {{WM_COMMAND, MAKEWPARAM(302, CBN_SETFOCUS)},
                            {WM_COMMAND, MAKEWPARAM(302, CBN_EDITCHANGE)},
                            {WM_COMMAND, MAKEWPARAM(302, CBN_DROPDOWN)},
                            {WM_COMMAND, MAKEWPARAM(302, CBN_SELCHANGE)},
                            {WM_COMMAND, MAKEWPARAM(302, CBN_CLOSEUP)}},
                           "drop-down box");
}

TEST_F(Controls, DroppedListScrollsClosesOnOutsideTapsAndShowsItsBar) {
  auto t = Template();
  g_seen.clear();
  ce::sim::RunScript(
      [&] { DialogBoxIndirectParamW(0, reinterpret_cast<const DLGTEMPLATE*>(t.data()), 0, Proc, 0); },
      [&] {
        HWND dlg = ce::sim::ActiveDialog();
        HWND list = GetDlgItem(dlg, 301);
        ce::sim::OnUi([&] {
          for (int i = 1; i <= 31; ++i) {
            // Writes the number by its digits: 7 gives "7", and 27 gives "2" and "7". Entries
            // count from 0, so entry 30 reads "31".
            std::u16string e = i < 10 ? std::u16string(1, char16_t(u'0' + i))
                                      : std::u16string{char16_t(u'0' + i / 10), char16_t(u'0' + i % 10)};
            SendMessageW(list, CB_ADDSTRING, 0, LPARAM(e.c_str()));
          }
        });
        // The last entry: the list scrolls to it.
        ASSERT_TRUE(ce::sim::ChooseComboEntry(301, 30));
        ce::sim::OnUi([&] { EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 30); });
        // A tap outside closes the list and changes nothing.
        g_seen.clear();
        ASSERT_TRUE(ce::sim::ClickControl(301));
        ce::sim::OnUi([&] { EXPECT_TRUE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0)); });
        ce::sim::Tap(230, 300);
        ce::sim::OnUi([&] {
          EXPECT_FALSE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
          EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 30);
        });
        // The log was cleared after entry 30 was picked, so a CBN_SELCHANGE found here would come
        // from opening the list or from the tap outside.
        for (const Seen& m : g_seen) EXPECT_NE(m.wParam, MAKEWPARAM(301, CBN_SELCHANGE));
        // A short list with CBS_DISABLENOSCROLL shows its bar with grey arrows.
        ce::sim::OnUi([&] {
          SendMessageW(list, CB_RESETCONTENT, 0, 0);
          SendMessageW(list, CB_ADDSTRING, 0, LPARAM(u"one"));
        });
        // Cleared before the list drops, so that its first paint is in the log.
        ce::gdi::ClearDrawLog();
        ASSERT_TRUE(ce::sim::ClickControl(301));
        bool grey = false, dark = false;
        RECT box = dlg_test::ScreenRect(list);
        ce::sim::OnUi([&] {
          // The dropped list is a window of its own below the box. The check against dlg makes
          // sure that the point hit the list and not the dialog behind it.
          HWND listWindow = WindowFromPoint(POINT{box.left + 4, box.bottom + 4});
          ASSERT_NE(listWindow, dlg);
          for (const auto& r : ce::gdi::DrawLog(listWindow)) {
            if (r.call == "FillRect" && r.color == 0x808080u) grey = true;
            if (r.call == "FillRect" && r.color == 0x000000u) dark = true;
          }
        });
        EXPECT_TRUE(grey);
        EXPECT_FALSE(dark);
        ce::sim::PressKey(VK_ESCAPE);
        ce::sim::OnUi([&] { EXPECT_FALSE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0)); EndDialog(dlg, 0); });
      });
}

TEST_F(Controls, ButtonsClickOnReleaseAndAutoCheckBoxesToggle) {
  auto t = Template();
  struct Case { int id; int taps; UINT check; };
  // An automatic check box flips itself, so two taps bring 401 back to unchecked. The plain one,
  // 402, only reports the click and leaves the mark to the dialog, and Proc sets none. A push
  // button has no check state and reads as 0.
  const Case cases[] = {{401, 1, BST_CHECKED}, {401, 2, BST_UNCHECKED}, {402, 1, BST_UNCHECKED}, {403, 1, 0}};
  for (const Case& c : cases) {
    g_seen.clear();
    ce::sim::RunScript(
        [&] { DialogBoxIndirectParamW(0, reinterpret_cast<const DLGTEMPLATE*>(t.data()), 0, Proc, 0); },
        [&] {
          HWND dlg = ce::sim::ActiveDialog();
          for (int i = 0; i < c.taps; ++i) ASSERT_TRUE(ce::sim::ClickControl(c.id));
          // Down on the button, up elsewhere: no click.
          RECT r = dlg_test::ScreenRect(GetDlgItem(dlg, c.id));
          ce::sim::PostInput({ce::sim::InputKind::PenDown, r.left + 2, r.top + 2, 0});
          ce::sim::PostInput({ce::sim::InputKind::PenUp, r.left + 2, r.bottom + 40, 0});
          ce::sim::OnUi([&] {
            // Read after the abandoned press as well: had that one counted, 401 would have flipped
            // once more.
            EXPECT_EQ(IsDlgButtonChecked(dlg, c.id), c.check) << c.id;
            EndDialog(dlg, 0);
          });
        });
    int clicks = 0;
    // Adds 1 for each match. BN_CLICKED is 0, so the wParam is just the id, and the message must
    // be compared too because others can carry the same number.
    for (const Seen& m : g_seen) clicks += m.msg == WM_COMMAND && m.wParam == MAKEWPARAM(c.id, BN_CLICKED);
    EXPECT_EQ(clicks, c.taps) << c.id;
  }
  // SPACE clicks the focused button.
  Open o;
  SetFocus(o[401]);
  SendMessageW(o[401], WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(IsDlgButtonChecked(o.dlg, 401), UINT(BST_CHECKED));
}

TEST_F(Controls, StaticsAlignAndBreakTheirText) {
  Open o;
  struct Case { int id; UINT format; };
  const Case cases[] = {{501, DT_LEFT | DT_WORDBREAK}, {502, DT_CENTER | DT_WORDBREAK}, {503, DT_RIGHT | DT_WORDBREAK}};
  for (const Case& c : cases) {
    ce::gdi::ClearDrawLog();
    // Marks the whole control for repainting; without it UpdateWindow would have nothing to draw.
    InvalidateRect(o[c.id], nullptr, TRUE);
    UpdateWindow(o[c.id]);
    bool found = false;
    for (const auto& r : ce::gdi::DrawLog(o[c.id])) {
      if (r.call != "DrawTextW") continue;
      found = true;
      // DT_LEFT is 0, so for 501 this means that neither the centre nor the right bit is set.
      // DT_SINGLELINE is in the mask to prove it absent, as it would prevent word breaks.
      EXPECT_EQ(r.flags & (DT_LEFT | DT_CENTER | DT_RIGHT | DT_WORDBREAK | DT_SINGLELINE), c.format) << c.id;
    }
    // Without this, a static that draws no text at all would pass.
    EXPECT_TRUE(found) << c.id;
  }
  SetWindowTextW(o[501], u"New");
  EXPECT_EQ(TextOf(o[501]), u"New");
}

}  // namespace
