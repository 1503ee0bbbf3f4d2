// The network-services seam itself: the records as the item reads them (by
// byte offset), the argument checks of the calls, and the clear failures
// when no backend is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "ce/connmgr.h"
#include "ce/net_script.h"
#include "ce/ras.h"
#include "ce/tapi.h"

namespace {

DWORD DwordAt(const void* record, size_t offset) {
  DWORD v;
  // Copying the bytes avoids reading them through a pointer of another type and works at any
  // offset.
  std::memcpy(&v, static_cast<const BYTE*>(record) + offset, sizeof v);
  return v;
}

std::u16string TextAt(const void* record, size_t offset, size_t maxChars) {
  std::u16string s;
  // `offset` counts bytes and `maxChars` characters. The loop stops at the terminator or at the
  // limit, so a field without a terminator is not read past its end.
  for (size_t i = 0; i < maxChars; ++i) {
    char16_t c;
    std::memcpy(&c, static_cast<const BYTE*>(record) + offset + 2 * i, sizeof c);
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

class net_seam : public ::testing::Test {
 protected:
  // Also runs after tests that removed the backend themselves, so removing it twice has to work.
  void TearDown() override { ce::net::UninstallNetwork(); }
};

TEST_F(net_seam, RecordsReadByByteOffsetAsTheItemDoes) {
  auto net = ce::net::InstallScripted();
  HRASCONN h = net.AddConnection(u"GPRS");
  net.SetLinkStats(h, {1000, 2000000, 115200, 61500});
  net.AddLine(u"Cellular Line", 40000);

  // Room for 20 records of 52 bytes, as a plain byte array. Each record's size goes into its first
  // four bytes, where the service looks for it.
  alignas(4) BYTE conns[1040] = {};
  DWORD size = 52;
  std::memcpy(conns, &size, 4);
  DWORD cb = sizeof conns, count = 0;
  ASSERT_EQ(RasEnumConnections(reinterpret_cast<RASCONN*>(conns), &cb, &count), 0u);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(DwordAt(conns, 4), h);
  // The name field holds 20 characters and a terminator: 42 bytes from offset 8 end at 50, and
  // padding brings the record to 52.
  EXPECT_EQ(TextAt(conns, 8, 21), u"GPRS");

  alignas(4) BYTE status[304] = {};
  size = 304;
  std::memcpy(status, &size, 4);
  ASSERT_EQ(RasGetConnectStatus(h, reinterpret_cast<RASCONNSTATUS*>(status)), 0u);
  // 8192 is `RASCS_Connected`, the state a connection has when the script names none.
  EXPECT_EQ(DwordAt(status, 4), 8192u);

  alignas(4) BYTE stats[60] = {};
  size = 60;
  std::memcpy(stats, &size, 4);
  ASSERT_EQ(RasGetLinkStatistics(h, 0, reinterpret_cast<RAS_STATS*>(stats)), 0u);
  EXPECT_EQ(DwordAt(stats, 4), 1000u);
  EXPECT_EQ(DwordAt(stats, 8), 2000000u);
  // These two values are the last DWORDs of the 60-byte record, far from the byte counts at its
  // start.
  EXPECT_EQ(DwordAt(stats, 52), 115200u);
  EXPECT_EQ(DwordAt(stats, 56), 61500u);

  HLINEAPP app = 0;
  DWORD devices = 0, api = 0x20000;
  LINEINITIALIZEEXPARAMS params{};
  params.dwTotalSize = sizeof params;
  params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
  ASSERT_EQ(lineInitializeEx(&app, 0, nullptr, u"ZOZAVedadi", &devices, &api, &params), 0);
  alignas(4) BYTE caps[1316] = {};
  size = 1316;
  std::memcpy(caps, &size, 4);
  ASSERT_EQ(lineGetDevCaps(app, 0, 0x20002, 0x10001, reinterpret_cast<LINEDEVCAPS*>(caps)), 0);
  DWORD nameSize = DwordAt(caps, 32), nameOffset = DwordAt(caps, 36);
  // Offset and size come from the record itself, so they are checked against the buffer before the
  // name is read through them.
  ASSERT_LE(nameOffset + nameSize, 1316u);
  // The size is in bytes and includes the terminator: 14 characters, 28 bytes.
  EXPECT_EQ(nameSize, sizeof(u"Cellular Line"));
  EXPECT_EQ(TextAt(caps, nameOffset, nameSize / 2), u"Cellular Line");
  HLINE line = 0;
  ASSERT_EQ(lineOpen(app, 0, &line, 0x20002, 0x10001, 0, 6, 0x14, nullptr), 0);
  alignas(4) BYTE devStatus[88] = {};
  size = 88;
  std::memcpy(devStatus, &size, 4);
  ASSERT_EQ(lineGetLineDevStatus(line, reinterpret_cast<LINEDEVSTATUS*>(devStatus)), 0);
  EXPECT_EQ(DwordAt(devStatus, 44), 40000u);
  EXPECT_EQ(lineShutdown(app), 0);
}

TEST_F(net_seam, ConnectionRequestRecordReachesTheServiceByteForByte) {
  auto net = ce::net::InstallScripted();
  CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof info;
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  info.dwPriority = CONNMGR_PRIORITY_USERBACKGROUND;
  info.guidDestNet = ce::net::kInternetDestination;
  HANDLE h = 0;
  ASSERT_EQ(EstablishConnection(&info, &h), S_OK);
  auto calls = net.Calls("EstablishConnection");
  ASSERT_EQ(calls.size(), 1u);
  const auto& words = calls[0].args;
  // The log holds the 64-byte record as 16 words, so word n is byte 4 * n of the record.
  ASSERT_EQ(words.size(), 16u);
  EXPECT_EQ(words[0], 64u);
  EXPECT_EQ(words[1], 1u);
  EXPECT_EQ(words[3], 0x2000u);
  EXPECT_EQ(words[6], ce::net::kInternetDestination.Data1);  // byte 24
  // Words 7 to 9 are left out: the destination GUID fills bytes 24 to 39, which are words 6 to 9,
  // and only its first word is compared above.
  for (int i : {2, 4, 5, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(words[i], 0u) << "word " << i;
  EXPECT_EQ(calls[0].out, h);
}

TEST_F(net_seam, WithoutABackendEveryCallFailsClearly) {
  // The fixture installs nothing; this call makes sure of the starting state whatever ran before.
  ce::net::UninstallNetwork();
  RASCONN conns[20] = {};
  conns[0].dwSize = sizeof(RASCONN);
  DWORD cb = sizeof conns, count = 0;
  EXPECT_EQ(RasEnumConnections(conns, &cb, &count), DWORD(ERROR_RASMAN_CANNOT_INITIALIZE));
  RASCONNSTATUS status{};
  status.dwSize = sizeof status;
  EXPECT_EQ(RasGetConnectStatus(1, &status), DWORD(ERROR_RASMAN_CANNOT_INITIALIZE));
  RAS_STATS stats{};
  stats.dwSize = sizeof stats;
  // The one Ras call here that reports a missing backend with E_INVALIDARG instead of a RAS error
  // code.
  EXPECT_EQ(RasGetLinkStatistics(1, 0, &stats), DWORD(E_INVALIDARG));
  EXPECT_EQ(RasHangUp(1), DWORD(ERROR_RASMAN_CANNOT_INITIALIZE));
  cb = 0;
  EXPECT_EQ(RasEnumEntries(nullptr, nullptr, nullptr, &cb, &count),
            DWORD(ERROR_RASMAN_CANNOT_INITIALIZE));

  GUID dest{};
  DWORD index = 0, connStatus = 0;
  EXPECT_EQ(MapUrlToDestination(u"http://example.org/", &dest, &index), E_FAIL);
  CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof info;
  // Starts as 7 to show that the handle is set to 0 even when there is no backend to ask.
  HANDLE h = 7;
  EXPECT_EQ(EstablishConnection(&info, &h), E_FAIL);
  EXPECT_EQ(h, 0u);
  EXPECT_LT(GetConnectionStatus(1, &connStatus), 0);
  EXPECT_EQ(ReleaseConnection(1, 0), E_FAIL);

  HLINEAPP app = 0;
  DWORD devices = 0, api = 0x20000;
  LINEINITIALIZEEXPARAMS params{};
  params.dwTotalSize = sizeof params;
  EXPECT_EQ(lineInitializeEx(&app, 0, nullptr, u"x", &devices, &api, &params), LINEERR_NODRIVER);
  EXPECT_EQ(lineShutdown(1), LINEERR_NODRIVER);
}

// Arguments that would make a backend write out of bounds are refused
// before any backend sees them.
TEST_F(net_seam, ArgumentChecks) {
  auto net = ce::net::InstallScripted();
  HRASCONN h = net.AddConnection(u"GPRS");
  RASCONN conns[2] = {};
  DWORD cb = sizeof conns, count = 0;
  // 48 is the size of a phonebook record; a connection record has 52. The phonebook check further
  // down makes the opposite mix-up.
  conns[0].dwSize = 48;
  EXPECT_EQ(RasEnumConnections(conns, &cb, &count), DWORD(ERROR_INVALID_SIZE));
  EXPECT_EQ(RasEnumConnections(conns, nullptr, &count), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RasEnumConnections(conns, &cb, nullptr), DWORD(ERROR_INVALID_PARAMETER));

  RASCONNSTATUS status{};
  // Four bytes short of the 304 the record has. A size field has to match, or the call is refused.
  status.dwSize = 300;
  EXPECT_EQ(RasGetConnectStatus(h, &status), DWORD(ERROR_INVALID_SIZE));
  EXPECT_EQ(RasGetConnectStatus(h, nullptr), DWORD(ERROR_INVALID_PARAMETER));
  RAS_STATS stats{};
  stats.dwSize = 56;
  EXPECT_EQ(RasGetLinkStatistics(h, 0, &stats), DWORD(E_INVALIDARG));
  EXPECT_EQ(RasGetLinkStatistics(h, 0, nullptr), DWORD(E_INVALIDARG));

  RASENTRYNAME entries[1] = {};
  entries[0].dwSize = 52;
  cb = sizeof entries;
  EXPECT_EQ(RasEnumEntries(nullptr, nullptr, entries, &cb, &count), DWORD(ERROR_INVALID_SIZE));
  cb = 0;
  // The first two arguments must be null; a value in either one is refused.
  EXPECT_EQ(RasEnumEntries(nullptr, u"other", nullptr, &cb, &count), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RasEnumEntries(u"", nullptr, nullptr, &cb, &count), DWORD(ERROR_INVALID_PARAMETER));

  CONNMGR_CONNECTIONINFO info{};
  // The record has 64 bytes. Even this early refusal sets the caller's handle to 0.
  info.cbSize = 60;
  HANDLE conn = 7;
  EXPECT_EQ(EstablishConnection(&info, &conn), E_INVALIDARG);
  EXPECT_EQ(conn, 0u);
  GUID dest{};
  EXPECT_EQ(MapUrlToDestination(nullptr, &dest, nullptr), E_INVALIDARG);
  EXPECT_EQ(GetConnectionStatus(1, nullptr), E_INVALIDARG);

  LINEDEVCAPS caps{};
  caps.dwTotalSize = sizeof caps - 4;
  // No application was ever started, so handle 1 is unknown, yet the answer is about the size: the
  // record is checked before the handle. The line status call below behaves alike.
  EXPECT_EQ(lineGetDevCaps(1, 0, 0x20002, 0x10001, &caps), LINEERR_STRUCTURETOOSMALL);
  LINEDEVSTATUS devStatus{};
  devStatus.dwTotalSize = 80;
  EXPECT_EQ(lineGetLineDevStatus(1, &devStatus), LINEERR_STRUCTURETOOSMALL);
  EXPECT_EQ(lineOpen(1, 0, nullptr, 0x20002, 0x10001, 0, 6, 0x14, nullptr), LINEERR_INVALPOINTER);

  // None of these reached the substitute.
  EXPECT_TRUE(net.Calls().empty());
}

TEST_F(net_seam, LongNamesAreCutToTheRecordAndTerminated) {
  auto net = ce::net::InstallScripted();
  const std::u16string longName = u"A connection name far longer than twenty";
  net.AddConnection(longName);
  net.AddEntry(longName);
  RASCONN conns[1];
  std::memset(conns, 0x55, sizeof conns);  // stale bytes must not show through
  conns[0].dwSize = sizeof(RASCONN);
  DWORD cb = sizeof conns, count = 0;
  ASSERT_EQ(RasEnumConnections(conns, &cb, &count), 0u);
  // Reading the field as a string also checks the terminator, since without one the 0x55 bytes
  // after the twentieth character would be read as part of the name.
  EXPECT_EQ(std::u16string(conns[0].szEntryName), longName.substr(0, 20));
  RASENTRYNAME entries[1] = {};
  entries[0].dwSize = sizeof(RASENTRYNAME);
  cb = sizeof entries;
  ASSERT_EQ(RasEnumEntries(nullptr, nullptr, entries, &cb, &count), 0u);
  EXPECT_EQ(std::u16string(entries[0].szEntryName), longName.substr(0, 20));
}

// A backend replaced while another thread is inside its calls: each call
// finishes on the backend it started with, and nothing is freed under it.
TEST_F(net_seam, BackendCanBeReplacedWhileCallsRun) {
  ce::net::InstallScripted();
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    // The answers are not compared, as they depend on which backend is installed at that moment.
    // What counts is that each call returns while the other thread swaps backends.
    while (!stop) {
      DWORD status = 0;
      GetConnectionStatus(1, &status);
      RASCONN conns[20] = {};
      conns[0].dwSize = sizeof(RASCONN);
      DWORD cb = sizeof conns, count = 0;
      RasEnumConnections(conns, &cb, &count);
    }
  });
  // Even rounds remove the backend and odd ones install a new one, 100 of each, so the worker
  // meets both states and the changes between them.
  for (int i = 0; i < 200; ++i) {
    if (i % 2) {
      ce::net::InstallScripted().AddConnection(u"GPRS");
    } else {
      ce::net::UninstallNetwork();
    }
  }
  // Has to come before `join`, since the worker's loop ends only on this flag.
  stop = true;
  worker.join();
}

}  // namespace
