// Connection poller, through the scripted remote access service: each state
// and failure of the poll with its effect, message box and repaint request;
// the matching of entries; the session's start and updates; the worked
// example end to end; and the one-box-at-a-time guard.
#include <gtest/gtest.h>

// Before ce/files.h: its stream functions share names with the C library's.
#include <cstdio>
#include <cwchar>

#include <functional>
#include <string>
#include <vector>

#include "accounting/poller.h"
#include "core/counters.h"
#include "ce/files.h"
#include "ce/msgbox.h"
#include "ce/net_script.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "support/device_fixture.h"
#include "support/meter_setup.h"
#include "support/meter_state_reset.h"

// The poller's message Boxes() are modal: ticks go on under them. What happens
// when a poll runs while a box is open is run inside the box
// (ce::sim::WhileNextMessageBoxOpen); every box is recorded by the device.
namespace {
const std::vector<ce::sim::MessageBoxCall>& Boxes() { return ce::sim::MessageBoxes(); }
}  // namespace

namespace {

using ce::net::LinkStats;

class Poller : public SimDeviceTest {
 protected:
  void SetUp() override {
    ResetMeterState();
    net = ce::net::InstallScripted();
    CreateDirectoryW(u"\\My Documents", nullptr);
    CreateDirectoryW(u"\\windows", nullptr);
    window = MakeItemStandIn();
    ASSERT_NE(window, 0u);
    ValidateRect(window, nullptr);
    PutText(rec.connect, kConnectChars, u"GPRS");
    ce::sim::SetLocalTime(SYSTEMTIME{2008, 2, 0, 3, 9, 5, 0, 0});
  }
  void TearDown() override {
    ce::sim::ResetWindowSystem();
    ce::net::UninstallNetwork();
    ResetMeterState();
  }
  // Polls once and answers whether the poll asked for a repaint.
  bool Poll() {
    ValidateRect(window, nullptr);
    PollConnection(rec, window);
    RECT r{};
    return GetUpdateRect(window, &r, FALSE) != 0;
  }
  // A running session of the watched entry, as a previous poll left it.
  void RunningSession() {
    MeterStateRecord& m = rec;
    m.Connected = 1;
    m.HourMark = 1;
    m.SessionStart = SYSTEMTIME{2008, 2, 0, 3, 9, 5, 0, 0};
    PutText(m.SessionName, kSessionNameChars, u"GPRS");
    m.SessionIn = 2048;
    m.SessionOut = 1024;
    m.SessionDur = 60;
    m.SessionCost = 7;
  }
  std::string Log() { return ReadHostFile(device.Host("My Documents/gprs.log")); }

  ce::net::ScriptedNetwork net = ce::net::InstallScripted();
  HWND window = 0;
};

TEST_F(Poller, EnumerationFailureShowsItsCodeAndChangesNothingElse) {
  RunningSession();
  rec.ConnectPending = 1234;
  net.SetEnumFailure(711);
  EXPECT_FALSE(Poll());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"RasEnumConnections Error: 711");
  EXPECT_EQ(Boxes()[0].caption, u"RAS");
  EXPECT_EQ(Boxes()[0].type, UINT(MB_OK));
  EXPECT_EQ(Boxes()[0].owner, 0u);
  EXPECT_EQ(rec.ConnectPending.load(), 0);
  EXPECT_EQ(rec.Connected, 1);
  EXPECT_EQ(rec.SessionIn, 2048);
}

TEST_F(Poller, MoreThanTwentyConnectionsReportTheBufferAtEveryPoll) {
  for (int i = 0; i < 21; ++i) net.AddConnection(u"Other");
  EXPECT_FALSE(Poll());
  EXPECT_FALSE(Poll());
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].text, u"RasEnumConnections Error: 603");
}

TEST_F(Poller, NoConnectionsClearsTheStatusLineAndClosesTheSession) {
  RunningSession();
  rec.StatusMode = 1;
  EXPECT_TRUE(Poll());
  EXPECT_EQ(rec.StatusMode, 0);
  EXPECT_EQ(rec.Connected, 0);
  EXPECT_EQ(rec.TotalIn, 2);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Poller, OtherEntriesCloseTheSessionButKeepTheStatusLine) {
  const std::u16string others[] = {u"WLAN", u"gprs", u"GPRS2", u"GPR"};
  for (const auto& other : others) {
    SetUp();
    RunningSession();
    rec.StatusMode = 1;
    net.AddConnection(other);
    EXPECT_TRUE(Poll());
    EXPECT_EQ(rec.StatusMode, 1);
    EXPECT_EQ(rec.Connected, 0);
    EXPECT_EQ(rec.TotalIn, 2);
  }
}

TEST_F(Poller, StatusFailureDropsTheSessionWithoutClosingIt) {
  RunningSession();
  HRASCONN c = net.AddConnection(u"GPRS");
  net.SetConnectStatusFailure(c, ERROR_INVALID_HANDLE);
  PutText(rec.logpath, kLogPathChars, u"\\My Documents\\gprs.log");
  EXPECT_FALSE(Poll());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"RasGetConnectStatus Error: 6");
  EXPECT_EQ(Boxes()[0].caption, u"GPRS");
  EXPECT_EQ(Boxes()[0].type, UINT(MB_OK));
  EXPECT_EQ(rec.Connected, 0);
  EXPECT_EQ(rec.TotalIn, 0);  // neither folded ...
  EXPECT_EQ(Log(), "");              // ... nor logged
}

TEST_F(Poller, EveryStateWithATextShowsTheStatusLine) {
  struct { DWORD state; const char16_t* text; } cases[] = {
      {0, u"port is about to be opened"},
      {1, u"port has been opened successfully"},
      {2, u"device is about to be connected"},
      {3, u"device has successfully connected"},
      {4, u"physical link has been established"},
      {5, u"authentication process is starting"},
      {6, u"authentication event has occurred"},
      {7, u"client has requested another attempt at authentication"},
      {8, u"server has requested a callback number"},
      {9, u"client has requested to change the password"},
      {10, u"projection phase is starting"},
      {11, u"link speed is being calculated"},
      {12, u"authentication request is being acknowledged"},
      {13, u"reauthentication (after callback) is starting"},
      {14, u"client has completed authentication successfully"},
      {15, u"line is about to disconnect in preparation for callback"},
      {16, u"client is delaying in order to give the modem time to reset itself"},
      {17, u"client is waiting for an incoming call"},
      {18, u"RAS projection information is available"},
      {4096, u"state corresponds to the terminal state"},
      {4097, u"requesting new user authentication credentials"},
      {4098, u"state corresponds to the callback state"},
      {4099, u"password has expired"},
      {8193, u"connection has failed or is inactive"},
  };
  for (const auto& c : cases) {
    SetUp();
    RunningSession();
    net.AddConnection(u"GPRS", c.state);
    EXPECT_TRUE(Poll()) << c.state;
    EXPECT_EQ(rec.StatusMode, 1) << c.state;
    EXPECT_EQ(std::u16string(rec.SessionName), u"GPRS - " + std::u16string(c.text)) << c.state;
    EXPECT_EQ(rec.Connected, 1) << c.state;  // the session stays open
    EXPECT_EQ(rec.SessionIn, 2048) << c.state;
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(Poller, StatesOutsideTheTableChangeNothing) {
  for (DWORD state : {19u, 4095u, 4100u, 8191u, 8194u, 0xFFFFFFFFu}) {
    SetUp();
    RunningSession();
    rec.StatusMode = 1;
    net.AddConnection(u"GPRS", state);
    EXPECT_TRUE(Poll()) << state;
    EXPECT_EQ(rec.StatusMode, 1) << state;
    EXPECT_EQ(std::u16string(rec.SessionName), u"GPRS") << state;
    EXPECT_EQ(rec.SessionIn, 2048) << state;
    EXPECT_EQ(ConnectionStateText(state), nullptr);
  }
}

TEST_F(Poller, FirstConnectedPollStartsTheSessionWithZeroFigures) {
  MeterStateRecord& m = rec;
  m.StatusMode = 1;
  m.SessionIn = 99;
  m.RoundSurplus = 5;
  m.InSurplus = 5;
  m.SessionCost = 5;
  m.ConnectPending = 1000;
  HRASCONN c = net.AddConnection(u"GPRS");
  net.SetLinkStats(c, LinkStats{300000, 1500000, 115200, 60000});
  EXPECT_TRUE(Poll());
  EXPECT_EQ(m.Connected, 1);
  EXPECT_EQ(m.StatusMode, 0);
  EXPECT_EQ(m.ConnectPending.load(), 0);
  EXPECT_EQ(std::u16string(m.SessionName), u"GPRS");
  EXPECT_EQ(m.SessionStart.wYear, 2008);
  EXPECT_EQ(m.SessionStart.wDay, 3);
  EXPECT_EQ(m.SessionStart.wHour, 9);
  EXPECT_EQ(m.SessionStart.wMinute, 5);
  EXPECT_EQ(m.HourMark, 1);
  for (int64_t figure : {int64_t(m.SessionIn), int64_t(m.SessionOut), int64_t(m.SessionDur), int64_t(m.InSurplus),
                         int64_t(m.RoundSurplus), m.SessionCost})
    EXPECT_EQ(figure, 0);
  // From the second poll the figures are the service's.
  m.pricein = 300;
  m.priceout = 200;
  m.blocksize = 1048576;
  EXPECT_TRUE(Poll());
  EXPECT_EQ(m.SessionIn, 1500000);
  EXPECT_EQ(m.SessionOut, 300000);
  EXPECT_EQ(m.SessionDur, 60);
  EXPECT_EQ(m.SessionSpeed, 115200u);
  EXPECT_EQ(m.SessionCost, 486);
}

TEST_F(Poller, DurationIsWholeSecondsAndHourlyRoundingStepsOncePerPoll) {
  MeterStateRecord& m = rec;
  m.hourround = 1048576;
  m.pricein = 100;
  m.blocksize = 1048576;
  HRASCONN c = net.AddConnection(u"GPRS");
  Poll();
  net.SetLinkStats(c, LinkStats{0, 2500000, 0, 3600999});
  Poll();
  EXPECT_EQ(m.SessionDur, 3600);
  EXPECT_EQ(m.InSurplus, 0);
  net.SetLinkStats(c, LinkStats{0, 2500000, 0, 3601000});
  Poll();
  EXPECT_EQ(m.InSurplus, 645728);
  EXPECT_EQ(m.HourMark, 2);
  EXPECT_EQ(m.SessionCost, 300);  // three whole blocks
  net.SetLinkStats(c, LinkStats{0, 4000000, 0, 11000000});  // three hours: one step per poll
  Poll();
  EXPECT_EQ(m.HourMark, 3);
  EXPECT_EQ(m.InSurplus, 840032);
}

TEST_F(Poller, StatisticsRejectedShowsTheBoxAndKeepsTheFigures) {
  RunningSession();
  HRASCONN c = net.AddConnection(u"GPRS");
  net.SetLinkStatsFailure(c, DWORD(E_INVALIDARG));
  EXPECT_TRUE(Poll());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"Error get statit");
  EXPECT_EQ(Boxes()[0].caption, u"GPRS");
  EXPECT_EQ(Boxes()[0].type, UINT(MB_OK));
  EXPECT_EQ(rec.SessionIn, 2048);
  EXPECT_EQ(rec.SessionCost, 7);
  // Without a session none is started.
  ResetMeterState();
  PutText(rec.connect, kConnectChars, u"GPRS");
  EXPECT_TRUE(Poll());
  EXPECT_EQ(rec.Connected, 0);
}

// The previous figures stand, and the rest of the update goes on with them:
// an hourly step that is due (the service jumped two hours at the previous
// poll, which takes one step) is taken at the failing poll, and the cost is
// that of the current prices (the Tariff dialog changed one meanwhile).
TEST_F(Poller, OtherStatisticsFailuresKeepThePreviousFiguresAndGoOn) {
  MeterStateRecord& m = rec;
  m.hourround = 1048576;
  m.pricein = 100;
  m.blocksize = 1048576;
  HRASCONN c = net.AddConnection(u"GPRS");
  Poll();  // the session starts
  net.SetLinkStats(c, LinkStats{1000, 2500000, 115200, 7201000});
  Poll();
  ASSERT_EQ(m.HourMark, 2);
  ASSERT_EQ(m.InSurplus, 645728);
  ASSERT_EQ(m.SessionCost, 300);
  m.pricein = 200;
  net.SetLinkStats(c, LinkStats{9, 9, 9, 9});
  net.SetLinkStatsFailure(c, ERROR_INVALID_HANDLE);
  EXPECT_TRUE(Poll());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(m.SessionIn, 2500000);
  EXPECT_EQ(m.SessionOut, 1000);
  EXPECT_EQ(m.SessionDur, 7201);
  EXPECT_EQ(m.SessionSpeed, 115200u);
  EXPECT_EQ(m.HourMark, 3);
  EXPECT_EQ(m.InSurplus, 2 * 645728);
  EXPECT_EQ(m.SessionCost, (2500000 + 2 * 645728) * 200LL / 1048576);  // 723
  // Recovered, the figures follow the service again.
  net.SetLinkStatsFailure(c, std::nullopt);
  net.SetLinkStats(c, LinkStats{2000, 2600000, 115200, 7300000});
  Poll();
  EXPECT_EQ(m.SessionIn, 2600000);
  EXPECT_EQ(m.SessionDur, 7300);
  EXPECT_EQ(m.HourMark, 3);
}

TEST_F(Poller, TheLaterOfTwoMatchingEntriesWins) {
  RunningSession();
  HRASCONN first = net.AddConnection(u"GPRS");
  net.AddConnection(u"WLAN");
  HRASCONN second = net.AddConnection(u"GPRS");
  net.SetLinkStats(first, LinkStats{1, 1111, 0, 1000});
  net.SetLinkStats(second, LinkStats{2, 2222, 0, 2000});
  Poll();
  EXPECT_EQ(rec.SessionIn, 2222);
  auto status = net.Calls("RasGetConnectStatus");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].args[0], second);
}

TEST_F(Poller, StatusFailureThenStillUpStartsANewSessionWithTheWholeTraffic) {
  RunningSession();
  HRASCONN c = net.AddConnection(u"GPRS");
  net.SetConnectStatusFailure(c, 6);
  Poll();
  net.SetConnectStatusFailure(c, std::nullopt);
  net.SetLinkStats(c, LinkStats{5000, 9000, 0, 120000});
  ce::sim::SetLocalTime(SYSTEMTIME{2008, 2, 0, 3, 9, 30, 0, 0});
  Poll();
  Poll();
  EXPECT_EQ(rec.Connected, 1);
  EXPECT_EQ(rec.SessionStart.wMinute, 30);
  EXPECT_EQ(rec.SessionIn, 9000);
}

TEST_F(Poller, WorkedExampleEndToEnd) {
  MeterStateRecord& m = rec;
  SetWorkedExampleTariff();
  HRASCONN c = net.AddConnection(u"GPRS");
  Poll();  // 09:05: the session starts
  net.SetLinkStats(c, LinkStats{300000, 1500000, 115200, 1200000});
  Poll();
  EXPECT_EQ(m.SessionCost, 486);
  net.RemoveConnection(c);
  Poll();
  EXPECT_EQ(Log(), "\r\n#03.02.2008 09:05=GPRS[in1485 kB;out314 kB;dur1200 sec.;cost4.96 USD]#");
  EXPECT_EQ(m.SessionCost, 496);
  EXPECT_EQ(m.DayIn, 1485);
  EXPECT_EQ(m.MonthOut, 314);
}

TEST_F(Poller, StatusLineDuringASessionBecomesTheLoggedName) {
  PutText(rec.logpath, kLogPathChars, u"\\My Documents\\gprs.log");
  HRASCONN c = net.AddConnection(u"GPRS");
  Poll();
  net.SetConnectStatus(c, RASCS_Disconnected);
  Poll();
  net.RemoveConnection(c);
  Poll();
  EXPECT_EQ(Log(), "\r\n#03.02.2008 09:05=GPRS - connection has failed or is inactive[in0 kB;out0 kB;dur0 sec.;cost0.00 ]#");
}

TEST_F(Poller, AtMostOneBoxIsOpenAtATime) {
  net.SetEnumFailure(711);
  int nested = 0;
  ce::sim::WhileNextMessageBoxOpen([&] {
    // Ticks go on under the modal box: three more polls meet the failure.
    if (nested++ == 0)
      for (int i = 0; i < 3; ++i) PollConnection(rec, window);
  });
  Poll();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(nested, 1);
  Poll();  // the box is closed again: the next failure shows its box
  EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(Poller, NestedPollUnderTheStatisticsBoxStillAccounts) {
  HRASCONN c = net.AddConnection(u"GPRS");
  net.SetLinkStatsFailure(c, DWORD(E_INVALIDARG));
  ce::sim::WhileNextMessageBoxOpen([&] {
    net.SetLinkStatsFailure(c, std::nullopt);
    PollConnection(rec, window);  // no box: the session starts under the open box
  });
  Poll();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(rec.Connected, 1);
}

TEST_F(Poller, WideCountersFollowTheServiceAcrossWrapAround) {
  HRASCONN c = net.AddConnection(u"GPRS");
  Poll();
  net.SetLinkStats(c, LinkStats{7, 0xFFFFFF00u, 0, 1000});
  Poll();
  EXPECT_EQ(rec.SessionIn, int32_t(0xFFFFFF00u - 0x100000000ll));
  EXPECT_EQ(uint64_t(SessionSum64(rec, kTermIn)), 0xFFFFFF00u);
  net.SetLinkStats(c, LinkStats{7, 0x100u, 0, 2000});  // the 32-bit counter wrapped
  Poll();
  EXPECT_EQ(rec.SessionIn, 0x100);
  EXPECT_EQ(uint64_t(SessionSum64(rec, kTermIn)), 0x100000100ull);
  EXPECT_EQ(uint64_t(SessionSum64(rec, kTermOut)), 7u);
  // A new session counts from zero again.
  net.RemoveConnection(c);
  Poll();
  c = net.AddConnection(u"GPRS");
  Poll();
  EXPECT_EQ(uint64_t(SessionSum64(rec, kTermIn)), 0u);
}

}  // namespace
