// Message boxes as modal boxes on the simulated device: recorded, answered
// by the script (a tap on a button, or a queued answer taken when the box's
// loop is idle) while other windows keep ticking; drawn with caption, text,
// icon and buttons.
#include <gtest/gtest.h>

#include "ce/device.h"
#include "ce/gdi_debug.h"
#include "support/dlg_support.h"

namespace {

// Passes RunScript two callables: the first makes the blocking MessageBoxW call, and the second
// acts on the open box and checks it from outside. The button that ends the box comes back as the
// call's return value and is also kept in the simulator's record, so the first test compares both.
// The last test uses no script, so a queued answer or the box's default has to end the call.
class Boxes : public dlg_test::UiTest {};

TEST_F(Boxes, YesNoAnswersAsScriptedWhileATimerTicks) {
  struct Case {
    const char* what;
    UINT type;
    std::function<void()> answer;
    int expected;
  };
  const Case cases[] = {
      {"tap Yes", MB_YESNO, [] { EXPECT_TRUE(ce::sim::AnswerMessageBox(IDYES)); }, IDYES},
      {"tap No", MB_YESNO, [] { EXPECT_TRUE(ce::sim::AnswerMessageBox(IDNO)); }, IDNO},
      {"no Cancel on a Yes/No box", MB_YESNO,
       [] {
         // A button the box does not have is refused and the box stays open, so a second, valid
         // answer is needed to end the call.
         EXPECT_FALSE(ce::sim::AnswerMessageBox(IDCANCEL));
         EXPECT_TRUE(ce::sim::AnswerMessageBox(IDNO));
       },
       IDNO},
      {"queued, taken when idle", MB_YESNO, [] { ce::sim::QueueMessageBoxAnswer(IDYES); ce::sim::Advance(0); }, IDYES},
      {"escape cancels OK/Cancel", MB_OKCANCEL, [] { ce::sim::PressKey(VK_ESCAPE); }, IDCANCEL},
      {"return takes the first button", MB_OKCANCEL | MB_ICONQUESTION, [] { ce::sim::PressKey(VK_RETURN); }, IDOK},
      {"the script ends: the default answer", MB_YESNO, [] {}, IDNO},
  };
  for (const Case& c : cases) {
    dlg_test::HostWindow host(100);
    // The record is emptied for each case, because the checks below expect exactly one call and
    // read it at index 0.
    ce::sim::ClearMessageBoxes();
    int answer = 0;
    ce::sim::RunScript(
        [&] { answer = MessageBoxW(host.hwnd, u"Delete logfile ?", u"Norvane", c.type | MB_TOPMOST); },
        [&] {
          ASSERT_TRUE(ce::sim::MessageBoxOpen()) << c.what;
          // The owner is disabled while the box is up and must be enabled again once the call has
          // returned.
          EXPECT_FALSE(IsWindowEnabled(host.hwnd));
          // The tick counter is static and carries over from case to case, so only the difference
          // counts: 1000 ms at one tick per 100 ms gives 10.
          int before = dlg_test::HostWindow::ticks;
          ce::sim::Advance(1000);
          EXPECT_EQ(dlg_test::HostWindow::ticks - before, 10) << c.what;
          c.answer();
        });
    EXPECT_EQ(answer, c.expected) << c.what;
    EXPECT_FALSE(ce::sim::MessageBoxOpen());
    EXPECT_TRUE(IsWindowEnabled(host.hwnd));
    const auto& calls = ce::sim::MessageBoxes();
    ASSERT_EQ(calls.size(), 1u) << c.what;
    EXPECT_EQ(calls[0].owner, host.hwnd);
    EXPECT_EQ(calls[0].text, u"Delete logfile ?");
    EXPECT_EQ(calls[0].caption, u"Norvane");
    EXPECT_EQ(calls[0].type, c.type | MB_TOPMOST);
    EXPECT_EQ(calls[0].answer, c.expected);
  }
}

TEST_F(Boxes, TheBoxShowsCaptionTextIconAndButtons) {
  size_t gdi = ce::gdi::LiveObjectCount();
  ce::sim::RunScript(
      [&] {
        MessageBoxW(0, u"Custom data must start at % and contains 2 big letter\r\nFirst letter - period of data",
                    u"Help Norvane", MB_OK | MB_ICONWARNING);
      },
      [&] {
        HWND box = 0;
        std::vector<std::u16string> texts;
        ce::sim::OnUi([&] {
          // MessageBoxW hands out no window handle, so the box is looked up at (120, 160), the
          // middle of the 240 by 320 screen.
          box = WindowFromPoint(POINT{120, 160});
          for (const auto& r : ce::gdi::DrawLog(box))
            if (r.call == "DrawTextW") texts.push_back(r.text);
        });
        ASSERT_NE(box, 0u);
        // Whole strings are compared, so a text with a line break must reach DrawTextW in one
        // piece.
        auto has = [&](const std::u16string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
        EXPECT_TRUE(has(u"Help Norvane"));
        EXPECT_TRUE(has(u"Custom data must start at % and contains 2 big letter\r\nFirst letter - period of data"));
        EXPECT_TRUE(has(u"!"));  // the warning icon's mark
        RECT r = dlg_test::ScreenRect(box);
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, 240);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.bottom, 320);
        EXPECT_TRUE(ce::sim::AnswerMessageBox(IDOK));
      });
  // The count taken before the box opened must be reached again, so a drawing object the box
  // leaves behind fails here.
  EXPECT_EQ(ce::gdi::LiveObjectCount(), gdi);
}

TEST_F(Boxes, WithoutAScriptTheAnswerComesAtOnce) {
  ce::sim::QueueMessageBoxAnswer(IDYES);
  // This call uses up the single queued answer. The next one, of the same type, therefore falls
  // back to IDNO.
  EXPECT_EQ(MessageBoxW(0, u"q", u"c", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxW(0, u"q", u"c", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(0, u"q", u"c", MB_OKCANCEL), IDCANCEL);
  // A null caption is accepted and shows up in the record as an empty string.
  EXPECT_EQ(MessageBoxW(0, u"q", nullptr, MB_OK), IDOK);
  EXPECT_FALSE(ce::sim::MessageBoxOpen());
  EXPECT_EQ(ce::sim::MessageBoxes().size(), 4u);
  EXPECT_EQ(ce::sim::MessageBoxes()[3].caption, u"");
}

}  // namespace
