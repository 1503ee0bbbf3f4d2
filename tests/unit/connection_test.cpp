// Connection control on the simulated device with scripted network
// services: the connect worker's paths, cancelling a waiting request, the
// hang-up walk, and that no request is released twice or left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/net_script.h"
#include "ce/registry.h"
#include "ce/ui_host.h"
#include "core/meter_state.h"
#include "core/text.h"
#include "support/device_fixture.h"
#include "support/meter_state_reset.h"
#include "connection/control.h"

namespace {

using ce::net::ConnMgrStep;

constexpr DWORD kWaiting = CONNMGR_STATUS_WAITINGCONNECTION;
constexpr DWORD kConnected = CONNMGR_STATUS_CONNECTED;
constexpr DWORD kDisconnected = CONNMGR_STATUS_DISCONNECTED;

// These are compared whole with the debug output, so the runs of blanks inside them matter.
const std::u16string kMapFailed = u"Could not map the request to a        network identifier";
const std::u16string kEstablishing = u"Establishing a          connection....";
const std::u16string kLost = u"Disconnected from the          network....";
const std::u16string kConnectedText = u"Connected!";

class ConnectionTest : public SimDeviceTest {
 protected:
  void SetUp() override {
    ResetMeterState();
    ce::sim::ClearDebugOutput();
    CopyText(rec.connect, kConnectChars, u"GPRS");
  }
  void TearDown() override {
    ce::sim::Advance(1000);  // lets any worker finish
    ce::net::UninstallNetwork();
    ResetMeterState();
  }
  // Connect (after the poll that ends an earlier request's pending state),
  // then let virtual time run for `ms`.
  void Connect(uint64_t ms) {
    rec.ConnectPending.store(0);
    ToggleConnection(rec);
    ce::sim::Advance(ms);
  }
  ce::net::ScriptedNetwork net{ce::net::InstallScripted()};
};

TEST_F(ConnectionTest, WorkerPathsEndAsTheyShould) {
  struct Case {
    const char* name;
    HRESULT map, establish;
    std::vector<ConnMgrStep> script;
    int32_t pending;
    bool keepsRequest;
    std::vector<std::u16string> debug;
  } cases[] = {
      {"connects after waiting", S_OK, S_OK, {{S_OK, kWaiting, 2}, {S_OK, kConnected, 1}}, 1000, true,
       {kEstablishing, kEstablishing, kConnectedText}},
      {"map fails", E_FAIL, S_OK, {}, 0, false, {kMapFailed}},
      {"map's other codes are success", E_INVALIDARG, S_OK, {{S_OK, kConnected, 1}}, 1000, true, {kConnectedText}},
      {"establish fails", S_OK, E_FAIL, {}, 0, false, {}},
      {"network lost", S_OK, S_OK, {{S_OK, kWaiting, 1}, {S_OK, kDisconnected, 1}}, 0, false,
       {kEstablishing, kLost}},
      {"status query fails", S_OK, S_OK, {{S_OK, kWaiting, 1}, {E_FAIL, 0, 1}}, 0, false, {kEstablishing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMeterState();
    ce::sim::ClearDebugOutput();
    net.SetMapUrlResult(c.map);
    net.SetEstablishResult(c.establish);
    if (!c.script.empty()) net.SetConnMgrScript(c.script);
    Connect(1000);
    EXPECT_EQ(rec.ConnectPending.load(), c.pending);
    EXPECT_EQ(rec.ConnHandle.load() != 0, c.keepsRequest);
    EXPECT_EQ(ce::sim::DebugOutput(), c.debug);
    EXPECT_EQ(net.LiveConnMgrHandles().size(), c.keepsRequest ? 1u : 0u);
    EXPECT_FALSE(ConnectWorkerRunning());
    HangUp(rec);
    EXPECT_EQ(net.LiveConnMgrHandles().size(), 0u);
    EXPECT_EQ(net.DoubleReleases(), 0u);
  }
}

TEST_F(ConnectionTest, RequestCarriesTheChosenPriority) {
  struct { int8_t prior; DWORD priority; } cases[] = {
      {0, CONNMGR_PRIORITY_USERINTERACTIVE}, {1, CONNMGR_PRIORITY_USERBACKGROUND},
      {2, CONNMGR_PRIORITY_USERIDLE},        {3, 0}, {-1, 0}};
  for (auto c : cases) {
    ResetMeterState();
    net.ClearCalls();
    rec.prior = c.prior;
    Connect(200);
    auto calls = net.Calls("EstablishConnection");
    ASSERT_EQ(calls.size(), 1u) << int(c.prior);
    const std::vector<DWORD>& record = calls[0].args;
    ASSERT_EQ(record.size(), 16u);
    EXPECT_EQ(record[0], 64u);                          // size
    EXPECT_EQ(record[1], DWORD(CONNMGR_PARAM_GUIDDESTNET));
    EXPECT_EQ(record[2], 0u);                           // flags
    EXPECT_EQ(record[3], c.priority) << int(c.prior);
    for (int i = 10; i < 16; ++i) EXPECT_EQ(record[i], 0u) << "word " << i;
    HangUp(rec);
  }
}

TEST_F(ConnectionTest, DestinationAddressIsASettingWithADefault) {
  Connect(200);
  auto maps = net.Calls("MapUrlToDestination");
  ASSERT_EQ(maps.size(), 1u);
  EXPECT_EQ(maps[0].text, std::u16string(kDefaultDestination));
  HangUp(rec);

  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  struct { std::u16string value; std::u16string used; } cases[] = {
      {u"https://norvane.example/ping", u"https://norvane.example/ping"},
      {u"ftp://elsewhere/", kDefaultDestination},       // not an HTTP address
      {u"http://a b/", kDefaultDestination},             // blank inside
  };
  for (auto& c : cases) {
    ASSERT_EQ(RegSetValueExW(key, kDestinationValueName, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(c.value.c_str()),
                             DWORD((c.value.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    net.ClearCalls();
    Connect(200);
    maps = net.Calls("MapUrlToDestination");
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].text, c.used);
    HangUp(rec);
  }
  RegCloseKey(key);
}

TEST_F(ConnectionTest, SecondToggleWhileWaitingCancelsTheRequest) {
  net.SetConnMgrScript({{S_OK, kWaiting, 1}});  // waits for ever
  Connect(350);
  int32_t pending = rec.ConnectPending.load();
  EXPECT_NE(pending, 0);
  EXPECT_NE(pending, 1000);
  EXPECT_TRUE(ConnectWorkerRunning());

  ToggleConnection(rec);  // hangs up: the request is taken back
  EXPECT_EQ(rec.ConnHandle.load(), 0u);
  ce::sim::Advance(300);
  EXPECT_FALSE(ConnectWorkerRunning());
  EXPECT_EQ(rec.ConnectPending.load(), 1000);
  EXPECT_EQ(net.Calls("EstablishConnection").size(), 1u);
  EXPECT_EQ(net.LiveConnMgrHandles().size(), 0u);
  EXPECT_EQ(net.DoubleReleases(), 0u);
}

TEST_F(ConnectionTest, NoSecondWorkerWhileTheFirstStillWaits) {
  net.SetConnMgrScript({{S_OK, kWaiting, 1}});
  Connect(350);
  rec.ConnectPending.store(0);  // a poll cleared it; the worker still waits
  ToggleConnection(rec);
  ce::sim::Advance(300);
  EXPECT_EQ(net.Calls("EstablishConnection").size(), 1u);
  EXPECT_FALSE(ConnectWorkerRunning());
  EXPECT_EQ(net.LiveConnMgrHandles().size(), 0u);
  EXPECT_EQ(net.DoubleReleases(), 0u);
}

TEST_F(ConnectionTest, ANewRequestGivesBackTheOneStillHeld) {
  Connect(200);  // connected over some entry the poller does not watch
  HANDLE first = rec.ConnHandle.load();
  ASSERT_NE(first, 0u);
  Connect(200);
  EXPECT_NE(rec.ConnHandle.load(), first);
  EXPECT_EQ(net.LiveConnMgrHandles().size(), 1u);
  HangUp(rec);
  EXPECT_EQ(net.LiveConnMgrHandles().size(), 0u);
  EXPECT_EQ(net.DoubleReleases(), 0u);
}

TEST_F(ConnectionTest, HangUpWalksTheWatchedEntriesOnly) {
  HRASCONN gprs1 = net.AddConnection(u"GPRS");
  HRASCONN other = net.AddConnection(u"gprs");  // differs in case only
  HRASCONN gprs2 = net.AddConnection(u"GPRS");
  HangUp(rec);
  auto hangups = net.Calls("RasHangUp");
  ASSERT_EQ(hangups.size(), 2u);
  EXPECT_EQ(hangups[0].args[0], gprs1);
  EXPECT_EQ(hangups[1].args[0], gprs2);
  EXPECT_EQ(net.Connections(), std::vector<HRASCONN>{other});
}

TEST_F(ConnectionTest, FailedHangUpStopsTheWalk) {
  HRASCONN gprs1 = net.AddConnection(u"GPRS");
  net.AddConnection(u"GPRS");
  net.SetHangUpBehaviour(gprs1, {ERROR_INVALID_HANDLE, false});
  HangUp(rec);
  EXPECT_EQ(net.Calls("RasHangUp").size(), 1u);
  EXPECT_EQ(net.Connections().size(), 2u);
}

TEST_F(ConnectionTest, HangUpWithoutConnectionsOnlyReleasesTheRequest) {
  Connect(200);
  ASSERT_NE(rec.ConnHandle.load(), 0u);
  HangUp(rec);
  EXPECT_EQ(rec.ConnHandle.load(), 0u);
  EXPECT_EQ(net.Releases().size(), 1u);
  EXPECT_TRUE(net.Calls("RasHangUp").empty());
  net.SetEnumFailure(ERROR_BUFFER_TOO_SMALL);  // more than 20: nothing is hung up
  net.AddConnection(u"GPRS");
  HangUp(rec);
  EXPECT_TRUE(net.Calls("RasHangUp").empty());
}

}  // namespace
