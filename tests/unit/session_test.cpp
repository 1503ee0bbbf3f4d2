// Session close and session log: the worked example byte for byte, the
// folding into the periods, the log record's format cases, and the paths
// that cannot be written (the close goes on without a line).
#include <gtest/gtest.h>

// Before ce/files.h: its stream functions share names with the C library's.
#include <cstdio>
#include <cwchar>

#include <string>

#include "accounting/session.h"
#include "ce/files.h"
#include "ce/net_script.h"
#include "core/meter_state.h"
#include "support/device_fixture.h"
#include "support/meter_setup.h"
#include "support/meter_state_reset.h"

namespace {

class Session : public SimDeviceTest {
 protected:
  void SetUp() override {
    ResetMeterState();
    net = ce::net::InstallScripted();
    CreateDirectoryW(u"\\My Documents", nullptr);
    CreateDirectoryW(u"\\windows", nullptr);
    // The worked example: GPRS, 3 February 2008 09:05, 1200 s, split tariff.
    MeterStateRecord& m = rec;
    SetWorkedExampleTariff();
    PutText(m.SessionName, kSessionNameChars, u"GPRS");
    m.SessionStart = SYSTEMTIME{2008, 2, 0, 3, 9, 5, 0, 0};
    m.Connected = 1;
    m.HourMark = 1;
    m.SessionIn = 1500000;
    m.SessionOut = 300000;
    m.SessionDur = 1200;
    m.SessionCost = 486;
  }
  void TearDown() override {
    ce::net::UninstallNetwork();
    ResetMeterState();
  }
  std::string Log() { return ReadHostFile(device.Host("My Documents/gprs.log")); }
  ce::net::ScriptedNetwork net = ce::net::InstallScripted();
};

TEST_F(Session, WorkedExampleByteForByte) {
  CloseSession(rec);
  const MeterStateRecord& m = rec;
  EXPECT_EQ(Log(), "\r\n#03.02.2008 09:05=GPRS[in1485 kB;out314 kB;dur1200 sec.;cost4.96 USD]#");
  EXPECT_EQ(m.Connected, 0);
  EXPECT_EQ(m.SessionIn, 1521600);
  EXPECT_EQ(m.SessionOut, 321600);
  EXPECT_EQ(m.SessionCost, 496);
  EXPECT_EQ(m.PeriodDate, 8103);
  for (auto period : {&m.DayIn, &m.MonthIn, &m.TotalIn}) EXPECT_EQ(*period, 1485);
  for (auto period : {&m.DayOut, &m.MonthOut, &m.TotalOut}) EXPECT_EQ(*period, 314);
  for (auto period : {&m.DayDur, &m.MonthDur, &m.TotalDur}) EXPECT_EQ(*period, 1200);
  for (auto period : {&m.DayCost, &m.MonthCost, &m.TotalCost}) EXPECT_EQ(*period, 496);
  // The counters are saved at the end, without the session (it is closed).
  EXPECT_EQ(ReadHostFile(device.Host("windows/nv.need")),
            "1200 1485 314 496 0 1200 1485 314 496 0 1200 1485 314 496 0 8103");
}

TEST_F(Session, NothingHappensWithoutASession) {
  rec.Connected = 0;
  rec.DayIn = 7;
  CloseSession(rec);
  EXPECT_EQ(rec.DayIn, 7);
  EXPECT_EQ(rec.SessionIn, 1500000);
  EXPECT_EQ(rec.PeriodDate, 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(Session, TwoSessionsAppendTwoRecords) {
  CloseSession(rec);
  MeterStateRecord& m = rec;
  m.Connected = 1;
  m.SessionStart = SYSTEMTIME{2008, 2, 0, 4, 23, 50, 0, 0};
  m.SessionIn = 0;
  m.SessionOut = 0;
  m.RoundSurplus = 0;
  m.InSurplus = 0;
  m.SessionDur = 60;
  CloseSession(rec);
  EXPECT_EQ(Log(),
            "\r\n#03.02.2008 09:05=GPRS[in1485 kB;out314 kB;dur1200 sec.;cost4.96 USD]#"
            "\r\n#04.02.2008 23:50=GPRS[in50 kB;out50 kB;dur60 sec.;cost0.24 USD]#");
  EXPECT_EQ(m.PeriodDate, 8104);  // the start day, even when the close is after midnight
  EXPECT_EQ(m.TotalIn, 1485 + 50);
}

TEST_F(Session, RecordCases) {
  struct Case {
    const char* name;
    void (*setup)();
    const char* record;
  } cases[] = {
      {"zero traffic, incoming-only: one minsize incoming",
       [] {
         rec.priceout = 0;
         rec.SessionIn = 0;
         rec.SessionOut = 0;
       },
       "\r\n#03.02.2008 09:05=GPRS[in100 kB;out0 kB;dur1200 sec.;cost0.29 USD]#"},
      {"1023 bytes without rounding",
       [] {
         rec.minsize = 0;
         rec.SessionIn = 1023;
         rec.SessionOut = 0;
       },
       "\r\n#03.02.2008 09:05=GPRS[in0 kB;out0 kB;dur1200 sec.;cost0.00 USD]#"},
      {"five cents",
       [] {
         rec.minsize = 0;
         rec.pricein = 5;
         rec.priceout = 0;
         rec.SessionIn = 1048576;
         rec.SessionOut = 0;
       },
       "\r\n#03.02.2008 09:05=GPRS[in1024 kB;out0 kB;dur1200 sec.;cost0.05 USD]#"},
      {"empty currency leaves a blank", [] { PutText(rec.currency, kCurrencyChars, u""); },
       "\r\n#03.02.2008 09:05=GPRS[in1485 kB;out314 kB;dur1200 sec.;cost4.96 ]#"},
      {"status line as the name",
       [] { PutText(rec.SessionName, kSessionNameChars, u"GPRS - connection has failed or is inactive"); },
       "\r\n#03.02.2008 09:05=GPRS - connection has failed or is inactive[in1485 kB;out314 kB;dur1200 sec.;cost4.96 "
       "USD]#"},
      {"ANSI code page", [] { PutText(rec.SessionName, kSessionNameChars, u"Caf\u00e9 \u20ac \u4e00"); },
       "\r\n#03.02.2008 09:05=Caf\xe9 \x80 ?[in1485 kB;out314 kB;dur1200 sec.;cost4.96 USD]#"},
      {"unterminated fields are read within their capacity",
       [] {
         for (auto& c : rec.SessionName) c = u'n';
         for (auto& c : rec.currency) c = u'X';
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SetUp();
    c.setup();
    CloseSession(rec);
    if (c.record) {
      EXPECT_EQ(Log(), c.record) << c.name;
    } else {
      EXPECT_EQ(Log(), "\r\n#03.02.2008 09:05=" + std::string(99, 'n') +
                           "[in1485 kB;out314 kB;dur1200 sec.;cost4.96 XXXXX]#")
          << c.name;
    }
    DeleteFileW(u"\\My Documents\\gprs.log");
  }
}

TEST_F(Session, UnwritableLogPathsWriteNothingAndTheCloseGoesOn) {
  const std::u16string paths[] = {u"", u"\\No Such Folder\\gprs.log", u"\\..\\..\\escape.log",
                                  u"\\My Documents"};
  for (const auto& path : paths) {
    SetUp();
    PutText(rec.logpath, kLogPathChars, path);
    rec.ConnHandle = 0;
    CloseSession(rec);
    EXPECT_EQ(rec.Connected, 0);
    EXPECT_EQ(rec.TotalIn, 1485);
    EXPECT_EQ(ReadHostFile(device.Host("windows/nv.need")),
              "1200 1485 314 496 0 1200 1485 314 496 0 1200 1485 314 496 0 8103");
    EXPECT_EQ(Log(), "");
  }
}

TEST_F(Session, TheItemsOwnRequestIsReleasedOnce) {
  // Make a live request with the connection manager, as the connect worker does.
  CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof info;
  HANDLE request = 0;
  ASSERT_GE(EstablishConnection(&info, &request), 0);
  rec.ConnHandle = request;
  CloseSession(rec);
  EXPECT_EQ(rec.ConnHandle.load(), 0u);
  auto releases = net.Releases();
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_EQ(releases[0].handle, request);
  EXPECT_EQ(releases[0].cache, 0);
  EXPECT_TRUE(net.LiveConnMgrHandles().empty());
  CloseSession(rec);  // no session now: nothing more is released
  EXPECT_EQ(net.Releases().size(), 1u);
  EXPECT_EQ(net.DoubleReleases(), 0u);
}

TEST_F(Session, PeriodSumsWrapWithoutSignedOverflow) {
  rec.DayCost = INT32_MAX;
  rec.DayDur = INT32_MAX;
  CloseSession(rec);
  EXPECT_EQ(rec.DayCost, INT32_MIN + 495);  // wrapped, as the phone does
  EXPECT_EQ(rec.DayDur, INT32_MIN + 1199);
}

}  // namespace
