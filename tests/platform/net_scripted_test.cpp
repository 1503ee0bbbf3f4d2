// The scripted network services: what a script sets is what the item's
// calls see, including the failures and protocols the item depends on, and
// the records tests need to catch leaked or doubly released requests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "ce/connmgr.h"
#include "ce/net_script.h"
#include "ce/ras.h"
#include "ce/tapi.h"

namespace {

using ce::net::ConnMgrStep;
using ce::net::EntriesCall;
using ce::net::LineStep;

constexpr DWORD kInvalidArg = static_cast<DWORD>(E_INVALIDARG);

class net_scripted : public ::testing::Test {
 protected:
  // The Ras, connection manager and line calls are free functions that find the installed backend
  // by themselves. Removing it after each test keeps one script from answering the next test.
  void TearDown() override { ce::net::UninstallNetwork(); }

  // Enumerates as the poller does: room for 20 records.
  DWORD Enumerate(std::vector<RASCONN>* out, DWORD* cbOut = nullptr) {
    RASCONN conns[20] = {};
    conns[0].dwSize = sizeof(RASCONN);
    // 20 records of 52 bytes make 1040, the room the service is told about.
    DWORD cb = sizeof conns, count = 0;
    DWORD r = RasEnumConnections(conns, &cb, &count);
    // Handed out before the result is looked at, since after a buffer that is too small it holds
    // the size needed.
    if (cbOut) *cbOut = cb;
    // After a failure `count` can be the number that would have been needed, for example 21 with
    // 20 slots, so it is used on success only. A failed call leaves the caller's list empty.
    out->assign(conns, conns + (r == 0 ? count : 0));
    return r;
  }

  // GoogleTest builds a new fixture object for each test, so every test starts with a newly
  // installed script.
  ce::net::ScriptedNetwork net = ce::net::InstallScripted();
};

// --- Phonebook ---------------------------------------------------------------

// The settings dialog's protocol: size query, zeroed buffer of that size
// with the first size field 48, then the call that fills it.
DWORD ListEntries(std::vector<std::u16string>* names, DWORD* firstAnswer) {
  DWORD cb = 0, count = 0;
  *firstAnswer = RasEnumEntries(nullptr, nullptr, nullptr, &cb, &count);
  // Any other first answer ends the listing and is returned as it is, 0 included. A size query
  // that wrongly answers 0 therefore looks like success with no names.
  if (*firstAnswer != ERROR_BUFFER_TOO_SMALL) return *firstAnswer;
  // The extra record keeps `buffer[0]` valid even if `cb` came back smaller than one record. For
  // 96 bytes this gives 96 / 48 + 1 = 3 records, while `cb` still tells the service 96.
  std::vector<RASENTRYNAME> buffer(cb / sizeof(RASENTRYNAME) + 1);
  std::memset(buffer.data(), 0, buffer.size() * sizeof(RASENTRYNAME));
  buffer[0].dwSize = sizeof(RASENTRYNAME);
  DWORD r = RasEnumEntries(nullptr, nullptr, buffer.data(), &cb, &count);
  // The result is part of the loop condition, so a count left by a failed call never turns into
  // names.
  for (DWORD i = 0; r == 0 && i < count; ++i) names->push_back(buffer[i].szEntryName);
  return r;
}

TEST_F(net_scripted, PhonebookTwoCallProtocol) {
  net.AddEntry(u"GPRS");
  net.AddEntry(u"GPRS 2");
  DWORD cb = 0, count = 0;
  EXPECT_EQ(RasEnumEntries(nullptr, nullptr, nullptr, &cb, &count), DWORD(ERROR_BUFFER_TOO_SMALL));
  // Two entries of 48 bytes each.
  EXPECT_EQ(cb, 96u);
  RASENTRYNAME entries[2] = {};
  entries[0].dwSize = sizeof(RASENTRYNAME);
  ASSERT_EQ(RasEnumEntries(nullptr, nullptr, entries, &cb, &count), 0u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::u16string(entries[0].szEntryName), u"GPRS");
  EXPECT_EQ(std::u16string(entries[1].szEntryName), u"GPRS 2");
  // The caller set the size field of the first record only; the service fills it in for the
  // others.
  EXPECT_EQ(entries[1].dwSize, sizeof(RASENTRYNAME));
}

// An empty phonebook still asks for one record, so that the caller never
// allocates a zero-byte buffer and then writes its size field.
TEST_F(net_scripted, EmptyPhonebookAsksForOneRecordAndListsNone) {
  std::vector<std::u16string> names;
  DWORD first = 0;
  // The second call has room for one record but succeeds with a count of 0, so the loop adds no
  // name.
  EXPECT_EQ(ListEntries(&names, &first), 0u);
  EXPECT_EQ(first, DWORD(ERROR_BUFFER_TOO_SMALL));
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(net.Calls("RasEnumEntries")[0].args[0], 0u);
}

TEST_F(net_scripted, PhonebookFailures) {
  struct Case {
    EntriesCall call;
    DWORD result;
    DWORD firstAnswer, finalAnswer;
  } cases[] = {
      {EntriesCall::SizeQuery, 0, 0, 0},           // answers 0 instead of 603
      {EntriesCall::SizeQuery, 621, 621, 621},
      {EntriesCall::Fill, 621, ERROR_BUFFER_TOO_SMALL, 621},
  };
  net.AddEntry(u"GPRS");
  for (const Case& c : cases) {
    // The failure applies to just one of the two calls. With `Fill` the size query still answers
    // as usual, which is why the last case has two different answers.
    net.SetEntriesFailure(c.call, c.result);
    std::vector<std::u16string> names;
    DWORD first = 0;
    EXPECT_EQ(ListEntries(&names, &first), c.finalAnswer) << c.result;
    EXPECT_EQ(first, c.firstAnswer);
    EXPECT_TRUE(names.empty());
    // An empty optional withdraws the failure. Passing 0 would not do, as the first case shows
    // that 0 is itself an answer that can be scripted.
    net.SetEntriesFailure(c.call, std::nullopt);
  }
  // With the failures withdrawn, the entry added before the loop is listed again: they changed the
  // answers, not the phonebook.
  std::vector<std::u16string> names;
  DWORD first = 0;
  EXPECT_EQ(ListEntries(&names, &first), 0u);
  EXPECT_EQ(names, std::vector<std::u16string>{u"GPRS"});
}

// --- Connections -------------------------------------------------------------

TEST_F(net_scripted, EnumerationListsInOrderUpToTwentyThenBufferTooSmall) {
  std::vector<HRASCONN> added;
  // Even places get WLAN and odd ones GPRS, so `list[1]` below is a GPRS connection.
  for (int i = 0; i < 20; ++i) added.push_back(net.AddConnection(i % 2 ? u"GPRS" : u"WLAN"));
  std::vector<RASCONN> list;
  ASSERT_EQ(Enumerate(&list), 0u);
  ASSERT_EQ(list.size(), 20u);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(list[i].hrasconn, added[i]);
  EXPECT_EQ(std::u16string(list[1].szEntryName), u"GPRS");

  // The 21st connection needs 21 * 52 = 1092 bytes against the 1040 that `Enumerate` offers, and
  // the call reports that size instead of a partial list.
  net.AddConnection(u"GPRS");
  DWORD cb = 0;
  EXPECT_EQ(Enumerate(&list, &cb), DWORD(ERROR_BUFFER_TOO_SMALL));
  EXPECT_EQ(cb, 21u * 52u);

  // Back to twenty, which fits the buffer exactly.
  net.RemoveConnection(added[0]);
  EXPECT_EQ(Enumerate(&list), 0u);
}

TEST_F(net_scripted, EnumerationNoneAndScriptedFailure) {
  std::vector<RASCONN> list;
  EXPECT_EQ(Enumerate(&list), 0u);
  EXPECT_TRUE(list.empty());
  net.AddConnection(u"GPRS");
  net.SetEnumFailure(611);
  EXPECT_EQ(Enumerate(&list), 611u);
  // The connection added before the failure is still there once the failure is withdrawn.
  net.SetEnumFailure(std::nullopt);
  EXPECT_EQ(Enumerate(&list), 0u);
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(net_scripted, ConnectStatusPerConnection) {
  HRASCONN up = net.AddConnection(u"GPRS");
  HRASCONN dialling = net.AddConnection(u"Other", RASCS_Authenticate);
  net.SetConnectStatus(up, RASCS_Disconnected, 629);
  struct Case { HRASCONN handle; DWORD result; DWORD state; DWORD error; } cases[] = {
      {up, 0, RASCS_Disconnected, 629},
      {dialling, 0, RASCS_Authenticate, 0},
      {0xDEAD, ERROR_INVALID_HANDLE, 0, 0},
  };
  for (const Case& c : cases) {
    // Zeroed for each case, so the row with the unknown handle can expect state 0 and error 0
    // after its refused call.
    RASCONNSTATUS s{};
    s.dwSize = sizeof s;
    EXPECT_EQ(RasGetConnectStatus(c.handle, &s), c.result) << c.handle;
    EXPECT_EQ(DWORD(s.rasconnstate), c.state);
    EXPECT_EQ(s.dwError, c.error);
  }
  // A state outside the known ones is passed on as it is.
  net.SetConnectStatus(up, 19);
  RASCONNSTATUS s{};
  s.dwSize = sizeof s;
  ASSERT_EQ(RasGetConnectStatus(up, &s), 0u);
  EXPECT_EQ(DWORD(s.rasconnstate), 19u);
  // The scripted failure wins over the state set just before.
  net.SetConnectStatusFailure(up, 668);
  EXPECT_EQ(RasGetConnectStatus(up, &s), 668u);
  // The script reports an unknown handle too, so a test can notice that its setting went nowhere.
  EXPECT_FALSE(net.SetConnectStatus(0xDEAD, 0));
}

TEST_F(net_scripted, LinkStatisticsAndTheirFailures) {
  HRASCONN h = net.AddConnection(u"GPRS");
  // The members go, in this order, to bytes sent, bytes received, `dwBps` and `dwConnectDuration`.
  // All four values differ, so two swapped fields would show.
  net.SetLinkStats(h, {314 * 1024, 1485 * 1024, 57600, 1200000});
  RAS_STATS s{};
  s.dwSize = sizeof s;
  ASSERT_EQ(RasGetLinkStatistics(h, 0, &s), 0u);
  EXPECT_EQ(s.dwBytesXmited, 314u * 1024);
  EXPECT_EQ(s.dwBytesRcved, 1485u * 1024);
  EXPECT_EQ(s.dwBps, 57600u);
  EXPECT_EQ(s.dwConnectDuration, 1200000u);

  // Failures leave the caller's record as it was.
  const RAS_STATS before = s;
  EXPECT_EQ(RasGetLinkStatistics(0xDEAD, 0, &s), kInvalidArg);  // a handle it does not accept
  EXPECT_EQ(RasGetLinkStatistics(h, 5, &s), kInvalidArg);       // no such sub-entry
  net.SetLinkStatsFailure(h, kInvalidArg);
  EXPECT_EQ(RasGetLinkStatistics(h, 0, &s), kInvalidArg);
  // Replaces the failure set before; it need not be withdrawn first.
  net.SetLinkStatsFailure(h, 668);
  EXPECT_EQ(RasGetLinkStatistics(h, 0, &s), 668u);
  // One comparison after the four refused calls covers them all, since any write by one of them
  // would still be there.
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST_F(net_scripted, HangUpIsRecordedAndRemovesAsScripted) {
  HRASCONN gone = net.AddConnection(u"GPRS");
  HRASCONN lingers = net.AddConnection(u"GPRS");
  HRASCONN refuses = net.AddConnection(u"GPRS");
  // The pair is the result and whether the connection goes away. `lingers` reports success but
  // stays listed; `refuses` stays as well, although its flag is true, because a hang-up that fails
  // removes nothing.
  net.SetHangUpBehaviour(lingers, {0, false});
  net.SetHangUpBehaviour(refuses, {ERROR_INVALID_PORT_HANDLE, true});
  EXPECT_EQ(RasHangUp(gone), 0u);
  EXPECT_EQ(RasHangUp(lingers), 0u);
  EXPECT_EQ(RasHangUp(refuses), DWORD(ERROR_INVALID_PORT_HANDLE));
  // The first hang-up removed this connection, so its handle is no longer known.
  EXPECT_EQ(RasHangUp(gone), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(net.Connections(), (std::vector<HRASCONN>{lingers, refuses}));
  auto calls = net.Calls("RasHangUp");
  // Refused calls are logged like the others, so index 2 below is the call on `refuses`.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].args, std::vector<DWORD>{gone});
  EXPECT_EQ(calls[2].result, DWORD(ERROR_INVALID_PORT_HANDLE));

  // The common behaviour applies to connections without their own.
  net.SetHangUpBehaviour({0, false});
  HRASCONN later = net.AddConnection(u"GPRS");
  EXPECT_EQ(RasHangUp(later), 0u);
  // The newest connection is last in the list, so finding it there shows that the successful
  // hang-up left it in place.
  EXPECT_EQ(net.Connections().back(), later);
}

// --- Connection manager ------------------------------------------------------

HANDLE Establish() {
  CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof info;
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  HANDLE h = 0;
  // A failure here marks the test as failed but does not stop it; the caller then goes on with
  // whatever handle came back.
  EXPECT_GE(EstablishConnection(&info, &h), 0);
  return h;
}

TEST_F(net_scripted, ConnMgrWaitsThenConnectsAndMakesTheEntryAppear) {
  // Each step is a result, a status and the number of polls it lasts. Three polls wait and the
  // fourth connects; the fifth shows that the last step goes on repeating.
  net.SetConnMgrScript({{S_OK, CONNMGR_STATUS_WAITINGCONNECTION, 3},
                        {S_OK, CONNMGR_STATUS_CONNECTED, 1}});
  net.OnConnected(u"GPRS");
  GUID dest{};
  DWORD index = 0;
  EXPECT_EQ(MapUrlToDestination(u"http://www.example.org/", &dest, &index), S_OK);
  EXPECT_EQ(std::memcmp(&dest, &ce::net::kInternetDestination, sizeof dest), 0);
  HANDLE h = Establish();
  ASSERT_NE(h, 0u);
  EXPECT_EQ(net.LiveConnMgrHandles(), std::vector<HANDLE>{h});

  std::vector<DWORD> seen;
  for (int i = 0; i < 5; ++i) {
    DWORD status = 0;
    ASSERT_GE(GetConnectionStatus(h, &status), 0);
    seen.push_back(status);
    // The connection appears with the poll that first answers connected (i = 3), not when the
    // request is made, and the next poll does not add a second one.
    EXPECT_EQ(net.Connections().size(), i < 3 ? 0u : 1u) << "poll " << i;
  }
  EXPECT_EQ(seen, (std::vector<DWORD>{0x40, 0x40, 0x40, 0x10, 0x10}));
  std::vector<RASCONN> list;
  ASSERT_EQ(Enumerate(&list), 0u);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(std::u16string(list[0].szEntryName), u"GPRS");
  EXPECT_EQ(net.Calls("MapUrlToDestination")[0].text, u"http://www.example.org/");
}

TEST_F(net_scripted, ConnMgrScriptsOfFailure) {
  struct Case {
    std::vector<ConnMgrStep> script;
    std::vector<HRESULT> results;  // of the first polls
    std::vector<DWORD> statuses;   // 0 where the poll failed
  } cases[] = {
      {{{S_OK, CONNMGR_STATUS_WAITINGCONNECTION, 2}, {S_OK, CONNMGR_STATUS_CONNECTIONFAILED, 1}},
       {S_OK, S_OK, S_OK, S_OK},
       {0x40, 0x40, 0x21, 0x21}},
      {{{S_OK, CONNMGR_STATUS_WAITINGCONNECTION, 1}, {E_FAIL, 0, 1}},
       {S_OK, E_FAIL, E_FAIL},
       {0x40, 0, 0}},
      {{{S_OK, CONNMGR_STATUS_WAITINGCONNECTION, 0}, {S_OK, CONNMGR_STATUS_DISCONNECTED, 1}},
       {S_OK},
       {0x20}},
  };
  // In the first case polls 0 and 1 wait, poll 2 gives 0x21 and poll 3 repeats it, as the last
  // step holds. In the third case the waiting step lasts 0 polls, so it is skipped and the very
  // first answer is 0x20.
  for (const Case& c : cases) {
    net.SetConnMgrScript(c.script);
    HANDLE h = Establish();
    for (size_t i = 0; i < c.results.size(); ++i) {
      // Starts at 0 for each poll, so a failed one cannot show the status of the poll before it.
      DWORD status = 0;
      EXPECT_EQ(GetConnectionStatus(h, &status), c.results[i]) << "poll " << i;
      EXPECT_EQ(status, c.statuses[i]) << "poll " << i;
    }
    // A request whose connection failed still has to be released by its owner, and that release
    // succeeds.
    EXPECT_EQ(ReleaseConnection(h, 0), S_OK);
  }
  EXPECT_TRUE(net.Connections().empty());  // OnConnected not set: nothing appears
}

TEST_F(net_scripted, MapAndEstablishFailures) {
  net.SetMapUrlResult(E_FAIL);
  GUID dest{};
  DWORD index = 0;
  EXPECT_EQ(MapUrlToDestination(u"http://www.example.org/", &dest, &index), E_FAIL);
  EXPECT_EQ(dest.Data1, 0u);

  net.SetEstablishResult(E_FAIL);
  CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof info;
  // A value other than 0, to show that a failed call overwrites the handle and does not leave an
  // old one behind.
  HANDLE h = 99;
  EXPECT_EQ(EstablishConnection(&info, &h), E_FAIL);
  EXPECT_EQ(h, 0u);
  EXPECT_TRUE(net.LiveConnMgrHandles().empty());
}

TEST_F(net_scripted, ReleasedAndNullRequestsFailAndDoubleReleasesAreCounted) {
  HANDLE h = Establish();
  DWORD status = 0;
  EXPECT_LT(GetConnectionStatus(0, &status), 0);
  EXPECT_EQ(ReleaseConnection(h, 0), S_OK);
  EXPECT_LT(GetConnectionStatus(h, &status), 0);  // how a waiting worker learns of it
  EXPECT_LT(ReleaseConnection(h, 0), 0);
  EXPECT_LT(ReleaseConnection(0, 0), 0);
  EXPECT_TRUE(net.LiveConnMgrHandles().empty());
  // Only the second release of `h` counts. The release of handle 0 fails too, but it is logged as
  // `Unknown`, since no request ever had that handle.
  EXPECT_EQ(net.DoubleReleases(), 1u);
  auto releases = net.Releases();
  ASSERT_EQ(releases.size(), 3u);
  EXPECT_EQ(releases[0].outcome, ce::net::ReleaseOutcome::Released);
  EXPECT_EQ(releases[1].outcome, ce::net::ReleaseOutcome::Double);
  EXPECT_EQ(releases[2].outcome, ce::net::ReleaseOutcome::Unknown);
}

TEST_F(net_scripted, RefusedReleaseKeepsTheRequestForALaterOne) {
  net.OnConnected(u"GPRS", /*dropOnRelease=*/true);
  HANDLE h = Establish();
  DWORD status = 0;
  // Without a script the first poll already makes the connection appear. The poll has to come
  // before the check below, because the connection arrives with the status answer.
  ASSERT_EQ(GetConnectionStatus(h, &status), S_OK);
  ASSERT_EQ(net.Connections().size(), 1u);
  net.SetReleaseFailure(E_FAIL);
  // A refused release changes nothing: the request stays live and its connection stays listed.
  EXPECT_EQ(ReleaseConnection(h, 0), E_FAIL);
  EXPECT_EQ(net.LiveConnMgrHandles(), std::vector<HANDLE>{h});
  EXPECT_EQ(net.Connections().size(), 1u);
  net.SetReleaseFailure(std::nullopt);
  EXPECT_EQ(ReleaseConnection(h, 0), S_OK);
  EXPECT_TRUE(net.Connections().empty());  // dropped with its request
  // The refused attempt does not count as a release, so the later one is the first and not a
  // double.
  EXPECT_EQ(net.DoubleReleases(), 0u);
}

// --- Telephony ---------------------------------------------------------------

// One signal reading as the item makes it; answers the raw level read, or -1.
int64_t ReadLevel() {
  HLINEAPP app = 0;
  DWORD devices = 0, api = 0x20000;
  LINEINITIALIZEEXPARAMS params{};
  params.dwTotalSize = sizeof params;
  params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
  // Returns directly, as a failed start leaves no application handle to shut down. Every later way
  // out passes through `lineShutdown`.
  if (lineInitializeEx(&app, 0, nullptr, u"ZOZAVedadi", &devices, &api, &params) != 0) return -1;
  int64_t level = -1;
  // A step that fails moves on to the next device. The loop ends early only once a matching line
  // has been opened.
  for (DWORD d = 0; d < devices; ++d) {
    DWORD apiVersion = 0, extVersion = 0;
    LINEEXTENSIONID ext{};
    if (lineNegotiateAPIVersion(app, d, 0x10003, 0x20002, &apiVersion, &ext) != 0) continue;
    if (lineNegotiateExtVersion(app, d, apiVersion, 0x10000, 0x10001, &extVersion) != 0) continue;
    // An array of 329 DWORDs gives the 1316 bytes an alignment that fits the record, and
    // `make_unique` zeroes them.
    auto buffer = std::make_unique<DWORD[]>(1316 / 4);
    auto* caps = reinterpret_cast<LINEDEVCAPS*>(buffer.get());
    caps->dwTotalSize = 1316;
    if (lineGetDevCaps(app, d, apiVersion, extVersion, caps) != 0) continue;
    // The name must lie inside the buffer and hold at least its terminator. The length below is
    // size / 2 - 1, which would wrap around for a size of 0; "Cellular Line" takes 28 bytes and
    // gives 13 characters.
    if (caps->dwLineNameOffset + caps->dwLineNameSize > 1316 || caps->dwLineNameSize < 2) continue;
    std::u16string name(reinterpret_cast<const char16_t*>(
                            reinterpret_cast<const BYTE*>(caps) + caps->dwLineNameOffset),
                        caps->dwLineNameSize / 2 - 1);
    // Raises the letters a to z only, so the comparison ignores case without depending on a
    // locale.
    for (auto& ch : name) ch = (ch >= u'a' && ch <= u'z') ? char16_t(ch - 32) : ch;
    if (name != u"CELLULAR LINE") continue;
    HLINE line = 0;
    if (lineOpen(app, d, &line, apiVersion, extVersion, 0, 6, 0x14, nullptr) != 0) continue;
    LINEDEVSTATUS status{};
    status.dwTotalSize = sizeof status;
    if (lineGetLineDevStatus(line, &status) == 0) level = status.dwSignalLevel;
    // Reached whether or not the status could be read. A line that opens but gives no status ends
    // the search with -1, even if a later device would have answered.
    break;
  }
  // The opened line is not closed separately; shutting down the application closes it.
  lineShutdown(app);
  return level;
}

TEST_F(net_scripted, TelephonyStepsInOrder) {
  net.AddLine(u"Modem", 100);
  net.AddLine(u"CELLULAR LINE", 40000);
  net.AddLine(u"Cellular Line", 20000);
  EXPECT_EQ(ReadLevel(), 40000);
  std::vector<std::string> ops;
  for (auto& c : net.Calls()) ops.push_back(c.op);
  // A device's name is known only after three calls, so the modem costs three and the cellular
  // line three plus open and status. With start and shutdown that makes 10; device 2 is never
  // asked.
  EXPECT_EQ(ops, (std::vector<std::string>{
                     "lineInitializeEx", "lineNegotiateAPIVersion", "lineNegotiateExtVersion",
                     "lineGetDevCaps", "lineNegotiateAPIVersion", "lineNegotiateExtVersion",
                     "lineGetDevCaps", "lineOpen", "lineGetLineDevStatus", "lineShutdown"}));
  auto init = net.Calls("lineInitializeEx")[0];
  EXPECT_EQ(init.text, u"ZOZAVedadi");
  EXPECT_EQ(init.args, (std::vector<DWORD>{0x20000, LINEINITIALIZEEXOPTION_USEEVENT}));
  // The versions passed are the negotiated ones, here the upper ends of the two ranges offered.
  // `init.out` is the application handle that the first call gave out.
  EXPECT_EQ(net.Calls("lineOpen")[0].args,
            (std::vector<DWORD>{init.out, 1, 0x20002, 0x10001, 6, 0x14}));
  EXPECT_EQ(net.LiveLineApps(), 0u);  // the shutdown closed everything
  EXPECT_EQ(net.OpenLines(), 0u);
}

TEST_F(net_scripted, TelephonyFailuresMoveOnOrEndTheReading) {
  // The count shows where a reading left the normal path. With `Open` failing on device 0 it is 1
  // start, 4 calls on device 0, 5 on device 1 and 1 shutdown, 11 in all; with `Status` failing it
  // is 1 + 5 + 1 = 7.
  struct Case {
    LineStep step;
    DWORD device;
    int64_t level;  // what the reading gets
    size_t calls;   // how many calls it made
  } cases[] = {
      {LineStep::Initialize, ce::net::kEveryDevice, -1, 1},
      {LineStep::NegotiateApi, 0, 30000, 8},
      {LineStep::NegotiateExt, 0, 30000, 9},
      {LineStep::DevCaps, 0, 30000, 10},
      {LineStep::Open, 0, 30000, 11},
      {LineStep::Open, ce::net::kEveryDevice, -1, 10},
      {LineStep::Status, 0, -1, 7},
  };
  net.AddLine(u"Cellular Line", 10000);
  // Both names match, and the levels differ so that the result tells which device was read.
  net.AddLine(u"cellular line", 30000);
  for (const Case& c : cases) {
    // The log runs on from case to case, so it is emptied before each count.
    net.ClearCalls();
    net.SetLineFailure(c.step, LINEERR_OPERATIONFAILED, c.device);
    EXPECT_EQ(ReadLevel(), c.level) << int(c.step) << "/" << c.device;
    EXPECT_EQ(net.Calls().size(), c.calls) << int(c.step) << "/" << c.device;
    EXPECT_EQ(net.LiveLineApps(), 0u);
    // Withdrawn for the same step and device it was set for, so that the next case has one failure
    // only.
    net.SetLineFailure(c.step, std::nullopt, c.device);
  }
  EXPECT_EQ(ReadLevel(), 10000);
}

TEST_F(net_scripted, TelephonyHandlesAndVersions) {
  net.AddLine(u"Cellular Line", 65535);
  HLINEAPP app = 0;
  // `api` goes in as the version asked for and comes back as the one the service provides.
  DWORD devices = 0, api = 0x30000;
  LINEINITIALIZEEXPARAMS params{};
  params.dwTotalSize = sizeof params;
  params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
  ASSERT_EQ(lineInitializeEx(&app, 0, nullptr, u"x", &devices, &api, &params), 0);
  EXPECT_EQ(api, 0x20002u);  // the service's highest
  EXPECT_EQ(devices, 1u);
  DWORD version = 0;
  // The whole range lies above 0x20002, so there is no version to agree on.
  EXPECT_EQ(lineNegotiateAPIVersion(app, 0, 0x30000, 0x30001, &version, nullptr),
            LINEERR_INCOMPATIBLEAPIVERSION);
  // Devices are numbered from 0, so with a single line device 1 does not exist.
  EXPECT_EQ(lineNegotiateAPIVersion(app, 1, 0x10003, 0x20002, &version, nullptr),
            LINEERR_BADDEVICEID);
  EXPECT_EQ(lineNegotiateExtVersion(app, 0, 0x20002, 0x20000, 0x20001, &version),
            LINEERR_INCOMPATIBLEEXTVERSION);
  // A capabilities buffer with room for the fixed part only: no name.
  LINEDEVCAPS caps{};
  caps.dwTotalSize = sizeof caps;
  ASSERT_EQ(lineGetDevCaps(app, 0, 0x20002, 0x10001, &caps), 0);
  EXPECT_EQ(caps.dwLineNameSize, 0u);
  // The call succeeds without the name but still reports the room it would take: the fixed part
  // plus 28 bytes, terminator included.
  EXPECT_EQ(caps.dwNeededSize, sizeof caps + sizeof(u"Cellular Line"));
  HLINE line = 0;
  ASSERT_EQ(lineOpen(app, 0, &line, 0x20002, 0x10001, 6, 6, 0x14, nullptr), 0);
  EXPECT_EQ(net.OpenLines(), 1u);
  EXPECT_EQ(lineClose(line), 0);
  // A closed handle is refused from then on, by a second close and by the status call below.
  EXPECT_EQ(lineClose(line), LINEERR_INVALLINEHANDLE);
  LINEDEVSTATUS status{};
  status.dwTotalSize = sizeof status;
  EXPECT_EQ(lineGetLineDevStatus(line, &status), LINEERR_INVALLINEHANDLE);
  EXPECT_EQ(lineShutdown(app), 0);
  EXPECT_EQ(lineShutdown(app), LINEERR_INVALAPPHANDLE);
  EXPECT_EQ(lineOpen(app, 0, &line, 0x20002, 0x10001, 0, 6, 0x14, nullptr), LINEERR_INVALAPPHANDLE);
}

// --- Threads -----------------------------------------------------------------

// The connect worker polls the connection manager on its own thread while
// the user-interface thread enumerates, reads states and changes the
// script; every answer stays consistent and the run is race-free.
// The call log keeps the latest calls, oldest first, and stops growing at
// its bound however long a run goes on.
TEST_F(net_scripted, CallLogKeepsTheLatestCallsWithinItsBound) {
  HRASCONN handle = net.AddConnection(u"GPRS");
  RAS_STATS stats{};
  stats.dwSize = sizeof stats;
  constexpr DWORD kCalls = 5000;  // beyond the bound of 4096
  // The sub-entry alternates between 0 and 1, so the logged arguments tell neighbouring calls
  // apart.
  for (DWORD i = 0; i < kCalls; ++i) RasGetLinkStatistics(handle, i % 2, &stats);
  RasHangUp(handle);
  auto calls = net.Calls();
  ASSERT_EQ(calls.size(), 4096u);
  EXPECT_EQ(calls.back().op, "RasHangUp");
  EXPECT_EQ(calls.back().args, std::vector<DWORD>{handle});
  // The oldest kept is call kCalls + 1 - 4096 (counting from 0).
  EXPECT_EQ(calls.front().op, "RasGetLinkStatistics");
  // Of 5001 calls the first 905 are dropped. The oldest one kept is call 905, which is odd, so its
  // sub-entry is 1.
  EXPECT_EQ(calls.front().args, (std::vector<DWORD>{handle, (kCalls + 1 - 4096) % 2}));
  // One of the 4096 places is taken by the hang-up.
  EXPECT_EQ(net.Calls("RasGetLinkStatistics").size(), 4095u);
  net.ClearCalls();
  EXPECT_TRUE(net.Calls().empty());
  // Logging goes on after clearing, and the refused second hang-up of this handle is recorded with
  // its result.
  RasHangUp(handle);
  ASSERT_EQ(net.Calls().size(), 1u);
  EXPECT_EQ(net.Calls()[0].result, DWORD{ERROR_INVALID_HANDLE});
}

TEST_F(net_scripted, WorkerPollsWhileTheUserInterfaceEnumerates) {
  constexpr DWORD kWaits = 300;
  net.SetConnMgrScript({{S_OK, CONNMGR_STATUS_WAITINGCONNECTION, kWaits},
                        {S_OK, CONNMGR_STATUS_CONNECTED, 1}});
  net.OnConnected(u"GPRS");
  std::atomic<bool> done{false};
  DWORD waits = 0;
  std::thread worker([&] {
    HANDLE h = Establish();
    for (;;) {
      DWORD status = 0;
      // Also the way out if the request was not made or is gone; without it the loop would spin
      // for ever.
      if (GetConnectionStatus(h, &status) < 0) break;
      if (status & CONNMGR_STATUS_CONNECTED) break;
      ++waits;
    }
    ReleaseConnection(h, 0);
    // Set after the release, so once the main loop sees it the request is already gone.
    done = true;
  });
  size_t polls = 0;
  // Goes on for at least 50 rounds, even if the worker finishes before the first one.
  while (!done || polls < 50) {
    std::vector<RASCONN> list;
    ASSERT_EQ(Enumerate(&list), 0u);
    // The list holds nothing before the worker connects and one connection afterwards.
    ASSERT_LE(list.size(), 1u);
    for (auto& c : list) {
      RASCONNSTATUS s{};
      s.dwSize = sizeof s;
      RasGetConnectStatus(c.hrasconn, &s);
      net.SetLinkStats(c.hrasconn, {DWORD(polls), DWORD(polls), 0, 0});
    }
    net.LiveConnMgrHandles();
    ++polls;
  }
  worker.join();
  // `waits` is a plain variable written by the worker; reading it is free of a race only because
  // `join` comes first.
  EXPECT_EQ(waits, kWaits);
  // The connection outlives its request, as `OnConnected` was not told to drop it on release.
  EXPECT_EQ(net.Connections().size(), 1u);
  EXPECT_TRUE(net.LiveConnMgrHandles().empty());
  EXPECT_EQ(net.DoubleReleases(), 0u);
}

}  // namespace
