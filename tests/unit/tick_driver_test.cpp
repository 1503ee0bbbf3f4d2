// The tick driver itself, OnTick over a window and the scripted remote
// access service: the tick counter's cycle and the ticks that do the
// fifth-tick work, what the fifth-tick save holds during a session, and the
// two saves of a closing tick that is a fifth tick. A counter save replaces
// the file with one rename, so renames count the saves.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "accounting/tick.h"
#include "ce/device.h"
#include "ce/files.h"
#include "ce/net_script.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "support/device_fixture.h"
#include "support/meter_setup.h"
#include "support/meter_state_reset.h"

namespace {

using ce::net::LinkStats;

// The counters of the counter file's worked example, and a session of 60 s,
// 10240 bytes in, 2048 out and a live cost of 3 cents.
constexpr const char* kWithSession = "3660 2058 514 153 0 1860 1034 258 78 0 660 110 22 13 0 8051";

class TickDriver : public SimDeviceTest {
 protected:
  void SetUp() override {
    ResetMeterState();
    CreateDirectoryW(u"\\windows", nullptr);
    window = MakeItemStandIn();
    ASSERT_NE(window, 0u);
    PutText(rec.connect, kConnectChars, u"GPRS");
    ce::sim::SetLocalTime(SYSTEMTIME{2008, 1, 2, 1, 12, 0, 0, 0});  // code 8051
  }
  void TearDown() override {
    ce::sim::ClearFileFaults();
    ce::sim::ResetWindowSystem();
    ce::net::UninstallNetwork();
    ResetMeterState();
  }
  // Runs one tick and answers how many counter saves it made: each cuts
  // its temporary to the new text once, whatever happens after.
  uint64_t TickAndCountSaves() {
    const uint64_t before = ce::sim::FileOpCount(ce::sim::FileOp::Truncate);
    OnTick(rec, window, kItemTimer, 0);
    return ce::sim::FileOpCount(ce::sim::FileOp::Truncate) - before;
  }
  void WorkedExampleWithSession() {
    MeterStateRecord& m = rec;
    m.TotalDur = 3600, m.TotalIn = 2048, m.TotalOut = 512, m.TotalCost = 150;
    m.MonthDur = 1800, m.MonthIn = 1024, m.MonthOut = 256, m.MonthCost = 75;
    m.DayDur = 600, m.DayIn = 100, m.DayOut = 20, m.DayCost = 10;
    m.PeriodDate = 8051;
    m.Connected = 1;
    m.HourMark = 1;
    m.SessionStart = SYSTEMTIME{2008, 1, 2, 1, 11, 59, 0, 0};
    PutText(m.SessionName, kSessionNameChars, u"GPRS");
    m.SessionDur = 60, m.SessionIn = 10240, m.SessionOut = 2048, m.SessionCost = 3;
  }
  std::string CounterFile() { return ReadHostFile(device.Host("windows/nv.need")); }

  ce::net::ScriptedNetwork net = ce::net::InstallScripted();
  HWND window = 0;
};

// TickCount runs ..., 1000, 1001, 1, ...: the fifth-tick work (rollover,
// save) runs at 995 and 1000 and next at 5, six ticks after 1000.
TEST_F(TickDriver, CounterCyclesAndTheFifthTickWorkFollowsIt) {
  const struct {
    uint32_t count;
    bool fifth;
  } ticks[] = {{995, true}, {996, false}, {997, false}, {998, false}, {999, false}, {1000, true}, {1001, false},
               {1, false},  {2, false},   {3, false},   {4, false},   {5, true},    {6, false}};
  rec.TickCount = 994;
  rec.PeriodDate = 8050;  // yesterday: every fifth tick clears the day
  for (const auto& t : ticks) {
    rec.DayIn = 7;
    EXPECT_EQ(TickAndCountSaves(), t.fifth ? 1u : 0u) << t.count;
    EXPECT_EQ(rec.TickCount, t.count);
    EXPECT_EQ(rec.DayIn, t.fifth ? 0 : 7) << t.count;
  }
}

// The fifth-tick save runs before the poll and includes the running
// session's share; the counters in memory stay without it.
TEST_F(TickDriver, FifthTickSaveDuringASessionIncludesTheSession) {
  WorkedExampleWithSession();
  net.SetLinkStats(net.AddConnection(u"GPRS"), LinkStats{2048, 10240, 0, 60000});
  rec.TickCount = 4;
  EXPECT_EQ(TickAndCountSaves(), 1u);
  EXPECT_EQ(CounterFile(), kWithSession);
  EXPECT_EQ(rec.Connected, 1);
  EXPECT_EQ(rec.TotalDur, 3600);
}

// A session that closes on a fifth tick is saved twice: with its share
// before the poll, then folded in (no tariff: a final cost of 0) by the
// close. With the second replace failing, the first save's file stands.
TEST_F(TickDriver, ClosingOnAFifthTickSavesTwiceFirstWithTheShare) {
  const struct {
    const char* name;
    bool secondFails;
    const char* file;
  } cases[] = {
      {"both saves", false, "3660 2058 514 150 0 1860 1034 258 75 0 660 110 22 10 0 8051"},
      {"second save fails", true, kWithSession},
  };
  for (const auto& c : cases) {
    ResetMeterState();
    ce::sim::ClearFileFaults();
    PutText(rec.connect, kConnectChars, u"GPRS");
    WorkedExampleWithSession();
    rec.TickCount = 9;
    if (c.secondFails) ce::sim::FailFileOp(ce::sim::FileOp::Rename, 2, EIO);
    EXPECT_EQ(TickAndCountSaves(), 2u) << c.name;  // a failing replace is tried all the same
    EXPECT_EQ(rec.Connected, 0) << c.name;
    EXPECT_EQ(rec.TotalDur, 3660) << c.name;
    EXPECT_EQ(CounterFile(), c.file) << c.name;
  }
}

}  // namespace
