// The device configuration: before any boot the simulated one is in use (the
// clock that GetTickCount reads is the one timers run on), and each device
// keeps exactly the records for tests that it should: the simulated device
// every message box and debug text, the real device none, however many.
#include <gtest/gtest.h>

#include <string>

#include "ce/debug.h"
#include "ce/device.h"
#include "ce/msgbox.h"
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
  bool keeps;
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

INSTANTIATE_TEST_SUITE_P(Devices, DeviceRecords,
                         ::testing::Values(RecordCase{"Simulated", ce::device::Kind::Simulated, true},
                                           RecordCase{"Real", ce::device::Kind::Real, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
