// Shell bubbles: the record check, the simulated device's record, and the
// real device's delivery thread with a sender of the test's own (the desktop
// path itself is tested against a private session bus by
// tests/realdevice/notify_bus_test.sh).
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ce/device.h"
#include "ce/notify.h"
#include "ce/notify_host.h"
#include "ce/time.h"
#include "ce/ui_host.h"
#include "support/device_fixture.h"

namespace {

SHBUBBLEINFO Bubble(LPCWSTR title, LPCWSTR text, DWORD flags = 0) {
  return SHBUBBLEINFO{sizeof(SHBUBBLEINFO), 5, flags, title, text};
}

class ShellBubble : public SimDeviceTest {};

TEST_F(ShellBubble, RefusesBadRecords) {
  std::u16string longTitle(SHBUBBLE_MAXTITLE + 1, u'x'), longText(SHBUBBLE_MAXTEXT + 1, u'y');
  SHBUBBLEINFO wrongSize = Bubble(u"t", u"x");
  wrongSize.cbSize = 12;
  struct { const char* name; SHBUBBLEINFO info; } cases[] = {
      {"wrong size", wrongSize},
      {"unknown flags", Bubble(u"t", u"x", 0x100)},
      {"no title", Bubble(nullptr, u"x")},
      {"empty title", Bubble(u"", u"x")},
      {"no text", Bubble(u"t", nullptr)},
      {"title too long", Bubble(longTitle.c_str(), u"x")},
      {"text too long", Bubble(u"t", longText.c_str())},
  };
  for (auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(SHShowBubble(&c.info)) << c.name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.name;
  }
  EXPECT_FALSE(SHShowBubble(nullptr));
  EXPECT_TRUE(ce::sim::Bubbles().empty());
}

TEST_F(ShellBubble, RecordsEveryBubble) {
  std::u16string title(SHBUBBLE_MAXTITLE, u't'), text(SHBUBBLE_MAXTEXT, u'x');
  SHBUBBLEINFO longest = Bubble(title.c_str(), text.c_str(), SHBF_ICONWARNING);
  SHBUBBLEINFO empty = Bubble(u"Norvane", u"");
  ce::sim::AdvanceClock(1500);
  EXPECT_TRUE(SHShowBubble(&longest));
  EXPECT_TRUE(SHShowBubble(&empty));
  auto calls = ce::sim::Bubbles();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].title, title);
  EXPECT_EQ(calls[0].text, text);
  EXPECT_EQ(calls[0].flags, SHBF_ICONWARNING);
  EXPECT_EQ(calls[0].owner, 5u);
  EXPECT_EQ(calls[0].atMs, 1500u);
  EXPECT_EQ(calls[1].text, u"");

  // A new boot starts a new record; so does a clear.
  ASSERT_TRUE(device.Reboot());
  EXPECT_TRUE(ce::sim::Bubbles().empty());
  SHShowBubble(&empty);
  ce::sim::ClearBubbles();
  EXPECT_TRUE(ce::sim::Bubbles().empty());
}

TEST_F(ShellBubble, KeepsTheNewestThousand) {
  SHBUBBLEINFO b = Bubble(u"t", u"x");
  for (int i = 0; i < 1005; ++i) SHShowBubble(&b);
  EXPECT_EQ(ce::sim::Bubbles().size(), 1000u);
}

// The real device on a fresh folder, with a sender of the test's own.
class RealDeviceBubbles : public ::testing::Test {
 protected:
  void SetUp() override {
    BootOnFreshFolder(ce::device::Kind::Real, "bubble", &root_, "/tmp");
  }
  void TearDown() override {
    ShutDownAndRemove(root_);
    ce::device::SetNoticeSender(nullptr);
  }
  std::string root_;
};

// What a sender saw, shared with the delivery thread (which may outlive the
// test's scope only when a send is stuck).
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<ce::device::DesktopNotice> notices;
  bool hold = false;  // the sender waits while this is set
  int entered = 0;    // sends begun
};

ce::device::NoticeSender Recorder(std::shared_ptr<Seen> seen) {
  return [seen](const ce::device::DesktopNotice& n) {
    std::unique_lock<std::mutex> lock(seen->mutex);
    ++seen->entered;
    seen->changed.notify_all();
    seen->changed.wait(lock, [&] { return !seen->hold; });
    seen->notices.push_back(n);
    seen->changed.notify_all();
    return true;
  };
}

TEST_F(RealDeviceBubbles, DeliveredInOrderWithoutWaiting) {
  auto seen = std::make_shared<Seen>();
  seen->hold = true;  // the sender is stuck until every call has returned
  ce::device::SetNoticeSender(Recorder(seen));
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([t] {
      for (int i = 0; i < 10; ++i) {
        std::u16string text = u"thread " + std::u16string(1, char16_t(u'0' + t)) + u" " +
                              std::u16string(1, char16_t(u'0' + i));
        SHBUBBLEINFO b = Bubble(u"Norvane", text.c_str(), t == 0 ? SHBF_ICONWARNING : 0);
        EXPECT_TRUE(SHShowBubble(&b));
      }
    });
  }
  for (auto& c : callers) c.join();
  {
    std::lock_guard<std::mutex> lock(seen->mutex);
    seen->hold = false;
  }
  seen->changed.notify_all();
  ce::device::Shutdown();  // waits for the queue to drain
  std::lock_guard<std::mutex> lock(seen->mutex);
  ASSERT_EQ(seen->notices.size(), 40u);
  int next[4] = {};
  for (const auto& n : seen->notices) {
    EXPECT_EQ(n.title, "Norvane");
    int t = n.text[7] - '0', i = n.text[9] - '0';
    EXPECT_EQ(i, next[t]++) << "out of order: " << n.text;
    EXPECT_EQ(n.warning, t == 0);
  }
  EXPECT_EQ(ce::sim::Bubbles().size(), 40u);  // recorded on the real device too
}

TEST_F(RealDeviceBubbles, AtMost64Wait) {
  auto seen = std::make_shared<Seen>();
  seen->hold = true;
  ce::device::SetNoticeSender(Recorder(seen));
  SHBUBBLEINFO b = Bubble(u"Norvane", u"x");
  EXPECT_TRUE(SHShowBubble(&b));
  {
    std::unique_lock<std::mutex> lock(seen->mutex);
    seen->changed.wait(lock, [&] { return seen->entered == 1; });
  }
  for (int i = 0; i < 99; ++i) EXPECT_TRUE(SHShowBubble(&b));  // 64 wait, 35 are dropped
  {
    std::lock_guard<std::mutex> lock(seen->mutex);
    seen->hold = false;
  }
  seen->changed.notify_all();
  ce::device::Shutdown();
  std::lock_guard<std::mutex> lock(seen->mutex);
  EXPECT_EQ(seen->notices.size(), 65u);
}

TEST_F(RealDeviceBubbles, ShutdownDoesNotHangOnAStuckSend) {
  auto seen = std::make_shared<Seen>();
  seen->hold = true;  // stuck for good: the bus never answers
  ce::device::SetNoticeSender(Recorder(seen));
  SHBUBBLEINFO b = Bubble(u"Norvane", u"x");
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(SHShowBubble(&b));
  {
    std::unique_lock<std::mutex> lock(seen->mutex);
    seen->changed.wait(lock, [&] { return seen->entered == 1; });
  }
  ce::device::Shutdown();  // gives up after its wait
  {
    std::lock_guard<std::mutex> lock(seen->mutex);
    EXPECT_TRUE(seen->notices.empty());
    seen->hold = false;
  }
  seen->changed.notify_all();
  // The stuck send finishes on its own; what still waited was dropped.
  std::unique_lock<std::mutex> lock(seen->mutex);
  seen->changed.wait(lock, [&] { return !seen->notices.empty(); });
  EXPECT_EQ(seen->notices.size(), 1u);
  EXPECT_EQ(seen->entered, 1);
}

TEST_F(RealDeviceBubbles, NoSessionBusNoNotice) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string savedAddress = address ? address : "", savedRuntime = runtime ? runtime : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);  // no "bus" socket there
  EXPECT_FALSE(ce::device::SessionBusAvailable());
  SHBUBBLEINFO b = Bubble(u"Norvane", u"Day limit reached");
  EXPECT_TRUE(SHShowBubble(&b));  // recorded; the default sender sends nothing
  ce::device::Shutdown();
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  EXPECT_TRUE(ce::device::SessionBusAvailable());
  if (address) setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress.c_str(), 1);
  else unsetenv("DBUS_SESSION_BUS_ADDRESS");
  if (runtime) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
