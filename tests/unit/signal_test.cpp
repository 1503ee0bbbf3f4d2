// Signal level reader, through the scripted telephony lines: the raw level
// mapping, which device is read, the order of the calls, and that every
// failure leaves the last level in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/net_script.h"
#include "display/signal.h"

namespace {

using ce::net::LineStep;

// Runs ReadSignalLevel against a scripted telephony network and checks the percent it stores, the
// calls it logged and what is still open afterwards. Tests add lines and failures through net,
// call the reader, then query the same handle. Loops that need a clean log or line list install a
// new script per case and assign it to net, so later queries go to the current script. TearDown
// uninstalls the network so that no script outlives its test.
class Signal : public ::testing::Test {
 protected:
  void SetUp() override { net = ce::net::InstallScripted(); }
  void TearDown() override { ce::net::UninstallNetwork(); }
  std::vector<std::string> Ops() {
    std::vector<std::string> ops;
    for (const auto& call : net.Calls()) ops.push_back(call.op);
    return ops;
  }
  ce::net::ScriptedNetwork net = ce::net::InstallScripted();
};

TEST_F(Signal, RawLevelsThroughTheCellularLine) {
  // Between the ends the level is (raw - 1310) / 630, truncated: 1940 gives 630 / 630 = 1. The top
  // is a separate cut: 64226 must read 100 although 62916 / 630 is still 99, and 65535 would
  // otherwise give 101.
  const struct { DWORD raw; int32_t percent; } cases[] = {
      {0, 0}, {1309, 0}, {1310, 0}, {1940, 1}, {64225, 99}, {64226, 100}, {65535, 100}, {70000, 100},
  };
  DWORD line = net.AddLine(u"Cellular Line", 0);
  for (const auto& c : cases) {
    net.SetLineLevel(line, c.raw);
    int32_t level = -1;
    EXPECT_EQ(ReadSignalLevel(&level), 0);
    EXPECT_EQ(level, c.percent) << c.raw;
    EXPECT_EQ(SignalPercent(c.raw), c.percent) << c.raw;
  }
  EXPECT_EQ(net.LiveLineApps(), 0u);
  EXPECT_EQ(net.OpenLines(), 0u);
}

TEST_F(Signal, CallsInOrderWithTheirArguments) {
  net.AddLine(u"Cellular Line", 32768);
  int32_t level = 0;
  ReadSignalLevel(&level);
  // There is no lineClose in the sequence: lineShutdown follows the status read directly and has
  // to release the open line as well.
  EXPECT_EQ(Ops(), (std::vector<std::string>{"lineInitializeEx", "lineNegotiateAPIVersion",
                                             "lineNegotiateExtVersion", "lineGetDevCaps", "lineOpen",
                                             "lineGetLineDevStatus", "lineShutdown"}));
  auto init = net.Calls("lineInitializeEx");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].text, u"ZOZAVedadi");
  EXPECT_EQ(init[0].args, (std::vector<DWORD>{0x20000, LINEINITIALIZEEXOPTION_USEEVENT}));
  auto api = net.Calls("lineNegotiateAPIVersion");
  // Arguments 2 and 3 are the lowest and highest API version the reader accepts; the extension
  // version range below is passed the same way.
  EXPECT_EQ(api[0].args[2], 0x10003u);
  EXPECT_EQ(api[0].args[3], 0x20002u);
  auto ext = net.Calls("lineNegotiateExtVersion");
  EXPECT_EQ(ext[0].args[3], 0x10000u);
  EXPECT_EQ(ext[0].args[4], 0x10001u);
  EXPECT_EQ(net.Calls("lineGetDevCaps")[0].args[4], 1316u);
  auto open = net.Calls("lineOpen");
  EXPECT_EQ(open[0].args[4], 6u);
  EXPECT_EQ(open[0].args[5], 0x14u);
  EXPECT_EQ(net.Calls("lineGetLineDevStatus")[0].args[1], 88u);
  // 31458 / 630 truncates to 49.
  EXPECT_EQ(level, (32768 - 1310) / 630);
}

TEST_F(Signal, OnlyTheFirstCellularLineThatOpensIsRead) {
  const struct {
    const char* name;
    std::vector<std::u16string> lines;
    int failOpen;  // device whose open fails, -1 none
    int32_t level;
  } cases[] = {
      {"capitals accepted", {u"CELLULAR LINE"}, -1, 50},
      {"prefix only", {u"Cellular"}, -1, 7},
      {"longer name", {u"Cellular Line 2"}, -1, 7},
      {"other lines skipped", {u"Modem", u"cellular line"}, -1, 51},
      {"first of two", {u"Cellular Line", u"Cellular Line"}, -1, 50},
      {"second when first fails to open", {u"Cellular Line", u"Cellular Line"}, 0, 51},
      {"none opens", {u"Cellular Line"}, 0, 7},
  };
  for (const auto& c : cases) {
    net = ce::net::InstallScripted();
    // Device 0 reads 50 percent and each later device one more, because raw grows by 630 per line.
    // The level therefore tells which device was read: 51 means device 1. A result of 7 is the
    // preset value, so nothing was read.
    DWORD raw = 1310 + 50 * 630;
    for (const auto& name : c.lines) net.AddLine(name, raw), raw += 630;
    if (c.failOpen >= 0) net.SetLineFailure(LineStep::Open, LINEERR_RESOURCEUNAVAIL, DWORD(c.failOpen));
    int32_t level = 7;
    ReadSignalLevel(&level);
    EXPECT_EQ(level, c.level) << c.name;
    // One shutdown is due even when no name matches or no line opens.
    EXPECT_EQ(net.Calls("lineShutdown").size(), 1u) << c.name;
  }
}

TEST_F(Signal, FailuresKeepTheLastLevel) {
  const struct { LineStep step; bool shutdown; } cases[] = {
      {LineStep::NegotiateApi, true}, {LineStep::NegotiateExt, true}, {LineStep::DevCaps, true},
      {LineStep::Open, true},         {LineStep::Status, true},
  };
  for (const auto& c : cases) {
    net = ce::net::InstallScripted();
    net.AddLine(u"Cellular Line", 65535);
    net.SetLineFailure(c.step, LINEERR_OPERATIONFAILED);
    int32_t level = 42;
    ReadSignalLevel(&level);
    EXPECT_EQ(level, 42) << int(c.step);
    EXPECT_EQ(net.Calls("lineShutdown").size(), c.shutdown ? 1u : 0u);
  }
}

// With initialisation failed there is no session to end, so lineShutdown must not appear in the
// log, and the caller gets the telephony error itself.
TEST_F(Signal, FailedInitialisationReturnsAtOnce) {
  net.AddLine(u"Cellular Line", 65535);
  net.SetLineFailure(LineStep::Initialize, LINEERR_NODRIVER);
  int32_t level = 42;
  EXPECT_EQ(ReadSignalLevel(&level), LINEERR_NODRIVER);
  EXPECT_EQ(level, 42);
  EXPECT_EQ(Ops(), std::vector<std::string>{"lineInitializeEx"});
}

TEST_F(Signal, NoNetworkServicesLeavesTheLevel) {
  // Undoes the install made by SetUp; TearDown then uninstalls a second time.
  ce::net::UninstallNetwork();
  int32_t level = 42;
  EXPECT_NE(ReadSignalLevel(&level), 0);
  EXPECT_EQ(level, 42);
}

}  // namespace
