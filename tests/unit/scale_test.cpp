// Sessions past the phone's scale, through the scripted remote access
// service: traffic past 4 GiB on a gigabit link whose 32-bit counters wrap
// every few seconds, a connection time past the 49.7 days of the service's
// millisecond counter, counters that fall (wrap or restart), rounding past
// 2 GiB, the limits, and 32-bit fields set elsewhere ("Clear stat.").
#include <gtest/gtest.h>

// Before ce/files.h: its stream functions share names with the C library's.
#include <cstdio>
#include <cwchar>

#include <string>

#include "accounting/limits.h"
#include "accounting/poller.h"
#include "accounting/tariff.h"
#include "ce/files.h"
#include "ce/msgbox.h"
#include "ce/net_script.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "display/templates.h"
#include "display/views.h"
#include "support/device_fixture.h"
#include "support/meter_setup.h"
#include "support/meter_state_reset.h"
#include "today/taps.h"

namespace {

using ce::net::LinkStats;

constexpr uint64_t k4GiB = uint64_t(1) << 32;

// The phone's 32-bit field for a count: its low 32 bits, signed.
int32_t PhoneField(uint64_t count) { return int32_t(uint32_t(count)); }

class Scale : public SimDeviceTest {
 protected:
  void SetUp() override {
    ResetMeterState();
    net = ce::net::InstallScripted();
    CreateDirectoryW(u"\\My Documents", nullptr);
    CreateDirectoryW(u"\\windows", nullptr);
    window = MakeItemStandIn();
    ASSERT_NE(window, 0u);
    MeterStateRecord& m = rec;
    PutText(m.connect, kConnectChars, u"GPRS");
    PutText(m.currency, kCurrencyChars, u"USD");
    PutText(m.logpath, kLogPathChars, u"\\My Documents\\gprs.log");
    m.blocksize = 1048576;
    ce::sim::SetLocalTime(SYSTEMTIME{2008, 2, 0, 3, 9, 5, 0, 0});
  }
  void TearDown() override {
    ce::sim::ResetWindowSystem();
    ce::net::UninstallNetwork();
    ResetMeterState();
  }

  // Connects the watched entry and runs the poll that starts the session.
  void StartSession() {
    connection = net.AddConnection(u"GPRS");
    PollConnection(rec, window);
    ASSERT_EQ(rec.Connected, 1);
  }
  // One poll that finds the service's counters at these values (each taken
  // modulo 2^32, as the service's 32-bit fields carry them).
  void PollAt(uint64_t received, uint64_t sent, uint64_t ms, DWORD bps = 0) {
    net.SetLinkStats(connection, LinkStats{DWORD(sent), DWORD(received), bps, DWORD(ms)});
    PollConnection(rec, window);
  }
  void CloseByHangingUp() {
    net.RemoveConnection(connection);
    PollConnection(rec, window);
    ASSERT_EQ(rec.Connected, 0);
  }
  std::string Log() { return ReadHostFile(device.Host("My Documents/gprs.log")); }
  std::string CounterFile() { return ReadHostFile(device.Host("windows/nv.need")); }
  std::u16string ItemText() {
    WCHAR text[kItemTextChars];
    ComposeItemText(rec, text);
    return text;
  }
  std::u16string Expand(const std::u16string& templ) {
    WCHAR text[kItemTextChars];
    PutText(text, kItemTextChars, templ);
    ExpandTemplate(rec, text);
    return text;
  }

  ce::net::ScriptedNetwork net = ce::net::InstallScripted();
  HWND window = 0;
  HRASCONN connection = 0;
};

// 1 Gbit/s in and 100 Mbit/s out, polled every 10 s for 400 s: the received
// counter wraps eleven times, the sent one once. Every figure that is shown
// or stored comes from the true counts; the 32-bit fields hold the phone's.
TEST_F(Scale, GigabitSessionAcrossWrapsKeepsTrueFiguresToTheClose) {
  MeterStateRecord& m = rec;
  m.pricein = 300;
  m.priceout = 200;
  m.minsize = 102400;
  m.TotalDur = m.MonthDur = m.DayDur = 100;
  m.TotalIn = m.MonthIn = m.DayIn = 10;
  m.TotalOut = m.MonthOut = m.DayOut = 5;
  m.PeriodDate = 8103;
  StartSession();
  constexpr uint64_t kInPerPoll = 1250000000, kOutPerPoll = 125000000;
  uint64_t in = 0, out = 0;
  for (int poll = 1; poll <= 40; ++poll) {
    in += kInPerPoll;
    out += kOutPerPoll;
    PollAt(in, out, uint64_t(poll) * 10000, 1000000000);
    ASSERT_EQ(m.SessionIn, PhoneField(in)) << poll;
    ASSERT_EQ(m.SessionOut, PhoneField(out)) << poll;
    ASSERT_EQ(uint64_t(SessionSum64(rec, kTermIn)), in) << poll;
    ASSERT_EQ(uint64_t(SessionSum64(rec, kTermOut)), out) << poll;
  }
  ASSERT_EQ(in, 50000000000u);
  EXPECT_LT(m.SessionIn, 0);  // where the phone's own field has long gone wrong
  EXPECT_EQ(m.SessionDur, 400);
  EXPECT_EQ(m.SessionCost, 200 * 5000000000 / 1048576 + 300 * 50000000000 / 1048576);  // 15258788

  // The running share of the counter file, the views and the templates.
  SaveCounters(rec);
  EXPECT_EQ(CounterFile(),
            "500 48828135 4882817 15258788 0 500 48828135 4882817 15258788 0 500 48828135 4882817 15258788 0 8103");
  m.AltView = 1;
  EXPECT_EQ(ItemText(), u" 53710937k  DAY 52452.10m MONTH 52452.10m");
  m.AltView = 0;
  EXPECT_EQ(ItemText(), u"152587.88 USD DAY 152587.88 USD  MONTH 152587.88 USD ");
  EXPECT_EQ(Expand(u"%CI|%CO|%CA|%AI|%DA"), u"48828125|4882812|53710937|47683.73|52452.10");

  // The close: rounding of the 55e9 bytes, the final cost, periods, log, file.
  CloseByHangingUp();
  EXPECT_EQ(m.RoundSurplus, 64000);
  EXPECT_EQ(m.SessionIn, PhoneField(50000032000));
  EXPECT_EQ(m.SessionCost, 15258804);
  EXPECT_EQ(Log(), "\r\n#03.02.2008 09:05=GPRS[in48828156 kB;out4882843 kB;dur400 sec.;cost152588.04 USD]#");
  for (int32_t kb : {m.DayIn, m.MonthIn, m.TotalIn}) EXPECT_EQ(kb, 10 + 48828156);
  for (int32_t kb : {m.DayOut, m.MonthOut, m.TotalOut}) EXPECT_EQ(kb, 5 + 4882843);
  for (int32_t cents : {m.DayCost, m.MonthCost, m.TotalCost}) EXPECT_EQ(cents, 15258804);
  EXPECT_EQ(CounterFile(),
            "500 48828166 4882848 15258804 0 500 48828166 4882848 15258804 0 500 48828166 4882848 15258804 0 8103");
  // Offline, the session fields show the closed session's rounded figures.
  EXPECT_EQ(Expand(u"%CI %CO"), u"48828156 4882843");
  EXPECT_TRUE(ce::sim::MessageBoxes().empty());
}

// Polled every hour (one second past it) for 52 days: dwConnectDuration
// wraps after 49.7 days, yet the duration keeps growing and one hourly step
// follows every hour, as before the wrap.
TEST_F(Scale, SessionPastFortyNineDaysKeepsItsDurationAndHourlySteps) {
  MeterStateRecord& m = rec;
  m.pricein = 100;
  m.hourround = 1048576;
  StartSession();
  constexpr int kHours = 52 * 24;
  bool wrapped = false;
  for (int hour = 1; hour <= kHours; ++hour) {
    const uint64_t ms = (uint64_t(hour) * 3600 + 1) * 1000;
    wrapped = wrapped || ms >= k4GiB;
    PollAt(0, 0, ms);
    ASSERT_EQ(m.SessionDur, hour * 3600 + 1) << hour;
    ASSERT_EQ(m.HourMark, hour + 1) << hour;
  }
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(m.InSurplus, kHours * 1048576);  // one whole unit an hour, traffic 0
  EXPECT_EQ(m.SessionCost, 100 * kHours);
  EXPECT_EQ(Expand(u"%CD"), u"1248h:00m:01s");
  CloseByHangingUp();
  EXPECT_EQ(Log(), "\r\n#03.02.2008 09:05=GPRS[in1277952 kB;out0 kB;dur4492801 sec.;cost1248.00 USD]#");
  EXPECT_EQ(m.TotalDur, 4492801);
  EXPECT_EQ(m.DayIn, 1277952);
}

// A counter that fell since the previous poll wrapped only on the same
// connection and when its unsigned growth is below half the 32-bit range;
// otherwise it restarted and is taken as it stands, as the phone takes it.
// Below 2 GiB every fall is a restart, exactly the phone's figure.
TEST_F(Scale, CounterFallsAreWrapsOnlyOnTheSameConnectionBelowHalfTheRange) {
  struct Case {
    const char* name;
    uint32_t before, after;
    bool newConnection;  // another connection of the entry between the polls
    uint64_t bytes;      // the session's true count after the second poll
  } cases[] = {
      {"growth", 1000, 5000, false, 5000},
      {"fall within 2 GiB restarts", 5000, 100, false, 100},
      {"wrap", 0xFFFFFF00u, 0x100u, false, k4GiB + 0x100},
      {"growth just below half the range wraps", 0x90000000u, 0x0FFFFFFFu, false, k4GiB + 0x0FFFFFFF},
      {"growth of half the range restarts", 0x90000000u, 0x10000000u, false, 0x10000000u},
      {"a new connection restarts, wrap or not", 0xFFFFFF00u, 0x100u, true, 0x100u},
      {"a new connection restarts, growth or not", 1000, 5000, true, 5000},
  };
  for (const Case& c : cases) {
    SetUp();
    StartSession();
    PollAt(c.before, c.before, c.before);
    if (c.newConnection) {
      HRASCONN next = net.AddConnection(u"GPRS");
      net.RemoveConnection(connection);
      connection = next;
    }
    PollAt(c.after, c.after, c.after);
    EXPECT_EQ(rec.Connected, 1) << c.name;
    EXPECT_EQ(uint64_t(SessionSum64(rec, kTermIn)), c.bytes) << c.name;
    EXPECT_EQ(uint64_t(SessionSum64(rec, kTermOut)), c.bytes) << c.name;
    EXPECT_EQ(rec.SessionIn, PhoneField(c.after)) << c.name;
    EXPECT_EQ(rec.SessionMs64, c.bytes) << c.name;  // the duration follows the same rule
    EXPECT_EQ(rec.SessionDur, int32_t(c.bytes / 1000)) << c.name;
  }
}

// Past 2 GiB the phone's signed count is negative and its remainder would
// round by more than a whole unit; the true count rounds by 1..unit bytes.
TEST_F(Scale, RoundingPastTwoGibibytesStepsFromTheTrueCount) {
  MeterStateRecord& m = rec;
  m.pricein = 1;
  m.minsize = 1048576;
  StartSession();
  const uint64_t in = 3 * (uint64_t(1) << 30) + 100;
  PollAt(in, 0, 60000);
  EXPECT_EQ(m.SessionCost, 3072);
  CloseByHangingUp();
  EXPECT_EQ(m.InSurplus, 1048576 - 100);
  EXPECT_EQ(m.SessionCost, 3073);  // 3073 whole blocks
  EXPECT_EQ(Log(), "\r\n#03.02.2008 09:05=GPRS[in3146752 kB;out0 kB;dur60 sec.;cost30.73 USD]#");
}

// A 5 GiB session against a traffic limit just below 4 GiB: the phone's
// 32-bit fields would hold 1 GiB and stay below it.
TEST_F(Scale, LimitsSeeTheTrueSessionTraffic) {
  MeterStateRecord& m = rec;
  m.DayLimit = 0xFFF00000u;
  StartSession();
  const uint64_t in = 5 * (uint64_t(1) << 30);
  for (uint64_t part = 1; part <= 5; ++part) PollAt(in / 5 * part, 0, part * 1000);
  EXPECT_EQ(m.SessionIn, 1 << 30);
  EXPECT_EQ(SessionKilobytes(rec), 5242880);
  EXPECT_EQ(PaintTrafficMeasure(rec, m.DayIn, m.DayOut), int64_t(in));
  EXPECT_TRUE(IsLimitExceeded(rec));
  ClearExceededLimit(rec);
  EXPECT_EQ(m.DayLimit, 0u);
}

// "Clear stat." zeroes the 32-bit fields only: from then on they stand alone
// (the true figures no longer agree with them) until the next poll takes
// the service's counters again, as the phone's fields do.
TEST_F(Scale, FieldsSetElsewhereStandAloneUntilTheNextPoll) {
  MeterStateRecord& m = rec;
  m.custom = 1;
  PutText(m.Online2, kTemplateChars, u"%CI %CA %DI");
  PutText(m.Offline2, kTemplateChars, u"%CI %CO");
  StartSession();
  const uint64_t in = 6 * (uint64_t(1) << 30) + 6144;
  for (uint64_t part = 1; part <= 6; ++part) PollAt(in / 6 * part, 2048, part * 1000);
  EXPECT_EQ(ItemText(), u"6291462 6291464 6144.01");
  ClearStatistics(rec);
  // "Clear stat." asked whether to delete the log; the default answer is no.
  ASSERT_EQ(ce::sim::MessageBoxes().size(), 1u);
  EXPECT_EQ(ce::sim::MessageBoxes()[0].answer, IDNO);
  EXPECT_FALSE(IsSessionTracked(rec));
  EXPECT_EQ(ItemText(), u"0 0 0.00");
  EXPECT_EQ(CounterFile(), "6 0 0 0 0 6 0 0 0 0 6 0 0 0 0 0");  // the session's 6 s only
  PollAt(in + 1024, 3072, 7000);  // the service's counters, as they stand
  EXPECT_TRUE(IsSessionTracked(rec));
  EXPECT_EQ(m.SessionIn, PhoneField(in + 1024));
  EXPECT_EQ(uint64_t(SessionSum64(rec, kTermIn)), uint32_t(in + 1024));  // the cleared 4 GiB stay cleared
  // After a closed session, a cleared record shows zeros offline.
  CloseByHangingUp();
  ClearStatistics(rec);
  EXPECT_EQ(ItemText(), u"0 0");
}

}  // namespace
