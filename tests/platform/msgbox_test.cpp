// Message boxes and the debug output on the simulated device: every call is
// recorded, answers come from the queue, then the defaults.
#include <gtest/gtest.h>

#include "ce/debug.h"
#include "ce/device.h"
#include "ce/msgbox.h"
#include "support/device_fixture.h"

namespace {

// Adds nothing to the device fixture but a suite name; the `device` that the reboot test uses
// comes from the base class.
class MessageBoxes : public SimDeviceTest {};

TEST_F(MessageBoxes, AnswersFromTheQueueThenDefaults) {
  // Two answers are queued for four boxes. The first two calls use them up in the order they were
  // queued; the last two then get a default picked by their button set.
  ce::sim::QueueMessageBoxAnswer(IDYES);
  ce::sim::QueueMessageBoxAnswer(IDCANCEL);
  struct Case { UINT type; int answer; };
  const Case cases[] = {
      {MB_YESNO | MB_ICONQUESTION, IDYES},  // queued
      {MB_OKCANCEL, IDCANCEL},              // queued
      {MB_YESNO, IDNO},                     // empty queue: No for a Yes/No box
      {MB_OK | MB_ICONWARNING | MB_TOPMOST, IDOK},
  };
  // The caption is null here, and the records checked below hold it as an empty string.
  for (const Case& c : cases) EXPECT_EQ(MessageBoxW(0, u"Can't save new settings.", nullptr, c.type), c.answer);
  const auto& calls = ce::sim::MessageBoxes();
  ASSERT_EQ(calls.size(), 4u);
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].owner, 0u);
    EXPECT_EQ(calls[i].text, u"Can't save new settings.");
    EXPECT_EQ(calls[i].caption, u"");
    EXPECT_EQ(calls[i].type, cases[i].type);
    EXPECT_EQ(calls[i].answer, cases[i].answer);
  }
  ce::sim::ClearMessageBoxes();
  EXPECT_TRUE(ce::sim::MessageBoxes().empty());
}

TEST_F(MessageBoxes, BootStartsWithEmptyRecords) {
  ce::sim::QueueMessageBoxAnswer(IDYES);
  MessageBoxW(7, u"a", u"b", MB_OK);
  OutputDebugStringW(u"x");
  // The box and the debug line above give both records something to lose. A failed boot ends the
  // test here, as the checks after it would then say nothing about booting.
  ASSERT_TRUE(device.Reboot());
  EXPECT_TRUE(ce::sim::MessageBoxes().empty());
  EXPECT_TRUE(ce::sim::DebugOutput().empty());
  EXPECT_EQ(MessageBoxW(0, u"a", u"b", MB_YESNO), IDNO);  // the queue was emptied too
}

TEST_F(MessageBoxes, DebugOutputIsRecordedInOrder) {
  OutputDebugStringW(u"        network identifier");
  // A null string is still recorded: it takes its place in the order as an empty string, which
  // makes the count three.
  OutputDebugStringW(nullptr);
  OutputDebugStringW(u"connection....");
  const auto& out = ce::sim::DebugOutput();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], u"        network identifier");
  EXPECT_EQ(out[1], u"");
  EXPECT_EQ(out[2], u"connection....");
  ce::sim::ClearDebugOutput();
  EXPECT_TRUE(ce::sim::DebugOutput().empty());
}

}  // namespace
