// The device configuration: before any boot the simulated one is in use (the
// clock that GetTickCount reads is the one timers run on), and each device
// acts as it should: the simulated device keeps every message box and debug
// text and shows bubbles to no desktop, the real device keeps none, however
// many, and hands every bubble to the desktop.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "ce/debug.h"
#include "ce/device.h"
#include "ce/msgbox.h"
#include "ce/notify.h"
#include "ce/notify_host.h"
#include "ce/sdl_screen.h"
#include "ce/time.h"
#include "support/device_fixture.h"

namespace {

TEST(DeviceConfig, BeforeBootTheClockIsTheSimulatedOne) {
  ASSERT_FALSE(ce::device::Booted());
  DWORD before = GetTickCount();
  ce::sim::AdvanceClock(1234);
  EXPECT_EQ(GetTickCount() - before, 1234u);
  SYSTEMTIME t{};
  GetLocalTime(&t);
  EXPECT_EQ(t.wYear, 2008);
}

struct RecordCase {
  const char* name;
  ce::device::Kind kind;
  bool keeps;            // message boxes and debug output are recorded
  size_t desktopNotices; // of the three bubbles shown
};

class DeviceRecords : public ::testing::TestWithParam<RecordCase> {
 protected:
  void SetUp() override {
    BootOnFreshFolder(GetParam().kind, "config", &root_);
  }
  void TearDown() override {
    ShutDownAndRemove(root_);
  }
  std::string root_;
};

TEST_P(DeviceRecords, KeepsMessageBoxesAndDebugOutputOnlyOnTheSimulatedDevice) {
  constexpr int kBoxes = 100;
  for (int i = 0; i < kBoxes; ++i) {
    // Without a script or an interactive host every box takes its default.
    EXPECT_EQ(MessageBoxW(0, u"text", u"caption", MB_YESNO), IDNO);
    OutputDebugStringW(u"debug");
  }
  size_t expected = GetParam().keeps ? kBoxes : 0;
  EXPECT_EQ(ce::sim::MessageBoxes().size(), expected);
  EXPECT_EQ(ce::sim::DebugOutput().size(), expected);
}

TEST_P(DeviceRecords, HandsBubblesToTheDesktopOnlyOnTheRealDevice) {
  auto delivered = std::make_shared<std::atomic<size_t>>(0);
  ce::device::SetNoticeSender([delivered](const ce::device::DesktopNotice&) {
    ++*delivered;
    return true;
  });
  SHBUBBLEINFO b{sizeof(SHBUBBLEINFO), 5, 0, u"title", u"text"};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(SHShowBubble(&b));
  EXPECT_EQ(ce::sim::Bubbles().size(), 3u) << "both devices record every bubble";
  ce::device::Shutdown();  // waits for the queued notices to go
  EXPECT_EQ(delivered->load(), GetParam().desktopNotices);
  ce::device::SetNoticeSender(nullptr);
}

TEST(DeviceConfig, TheSimulatedDeviceRefusesTheScreenWindowWithoutLoadingIt) {
  std::string root;
  BootOnFreshFolder(ce::device::Kind::Simulated, "window", &root);
  ce::sdl::ScreenOptions options;
  std::string error;
  EXPECT_FALSE(ce::sdl::OpenScreen(options, &error));
  EXPECT_EQ(error, "the screen window needs the real device");
  EXPECT_FALSE(ce::sdl::ScreenOpen());
  ShutDownAndRemove(root);
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceRecords,
                         ::testing::Values(RecordCase{"Simulated", ce::device::Kind::Simulated, true, 0},
                                           RecordCase{"Real", ce::device::Kind::Real, false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
