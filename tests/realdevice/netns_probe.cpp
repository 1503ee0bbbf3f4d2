// Real-interface probe of the Linux network backend, run by netns_test.sh
// inside a network namespace made for it: the veth end nv0 is here, its
// peer nv1 in a second namespace. The probe sees nv0 connected, sends
// datagrams both ways between the two ends only, sees the bytes in the link
// statistics, hangs the link up and sees the connection gone.
//
// Usage: netns_probe PEER_NETNS_PATH LOCAL_ADDRESS PEER_ADDRESS
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "ce/net_linux.h"
#include "ce/ras.h"
#include "netns_sockets.h"

namespace {

constexpr char16_t kLink[] = u"nv0";
constexpr int kDatagrams = 20;
constexpr size_t kPayload = 1000;
constexpr uint16_t kPort = 47231;

int Fail(const char* what) {
  std::fprintf(stderr, "netns_probe: FAIL: %s\n", what);
  return 1;
}

// The handle and state of nv0 among the active connections; 0 when absent.
HRASCONN FindLink(DWORD* state) {
  RASCONN conns[20] = {};
  conns[0].dwSize = sizeof(RASCONN);
  DWORD cb = sizeof conns, count = 0;
  if (RasEnumConnections(conns, &cb, &count) != 0) return 0;
  for (DWORD i = 0; i < count; ++i) {
    if (std::u16string(conns[i].szEntryName) != kLink) continue;
    RASCONNSTATUS st{};
    st.dwSize = sizeof st;
    if (RasGetConnectStatus(conns[i].hrasconn, &st) != 0) return 0;
    *state = st.rasconnstate;
    return conns[i].hrasconn;
  }
  return 0;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// Sends kDatagrams from `from` to `to` (at toAddress) and reads them there.
bool Exchange(int from, int to, const char* toAddress) {
  sockaddr_in sa;
  Ipv4(toAddress, kPort, &sa);
  char payload[kPayload];
  std::memset(payload, 'n', sizeof payload);
  timeval tv{2, 0};
  setsockopt(to, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  for (int i = 0; i < kDatagrams; ++i) {
    if (sendto(from, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) !=
        static_cast<ssize_t>(sizeof payload))
      return false;
    char in[kPayload];
    if (recv(to, in, sizeof in, 0) != static_cast<ssize_t>(sizeof payload)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: netns_probe PEER_NETNS_PATH LOCAL_ADDRESS PEER_ADDRESS");
  ce::net::LinuxOptions options;
  options.useNetworkManager = false;  // the namespace's links are ours, not the host's
  options.useModemManager = false;
  ce::net::InstallLinuxServices(options);

  DWORD state = 0;
  HRASCONN h = 0;
  for (int i = 0; i < 100 && (h == 0 || state != RASCS_Connected); ++i) {
    h = FindLink(&state);
    if (h == 0 || state != RASCS_Connected) Pause();
  }
  if (h == 0 || state != RASCS_Connected) return Fail("nv0 is not connected (state 8192)");
  std::printf("netns_probe: nv0 connected, handle %u\n", h);

  RAS_STATS before{};
  before.dwSize = sizeof before;
  if (RasGetLinkStatistics(h, 0, &before) != 0) return Fail("statistics of nv0");

  int local = BoundSocket("", argv[2], kPort);
  int peer = BoundSocket(argv[1], argv[3], kPort);
  if (local < 0 || peer < 0) return Fail("sockets on the veth addresses");
  if (!Exchange(local, peer, argv[3]) || !Exchange(peer, local, argv[2]))
    return Fail("datagrams between the veth ends");
  close(local);
  close(peer);

  RAS_STATS after{};
  after.dwSize = sizeof after;
  if (RasGetLinkStatistics(h, 0, &after) != 0) return Fail("statistics of nv0 after traffic");
  uint32_t sent = after.dwBytesXmited - before.dwBytesXmited;
  uint32_t received = after.dwBytesRcved - before.dwBytesRcved;
  std::printf("netns_probe: sent %u bytes, received %u bytes, speed %u bit/s, %u ms\n", sent,
              received, after.dwBps, after.dwConnectDuration);
  constexpr uint32_t kAtLeast = kDatagrams * kPayload;
  if (sent < kAtLeast || received < kAtLeast) return Fail("the traffic is not in the statistics");
  if (sent > 100 * kAtLeast || received > 100 * kAtLeast)
    return Fail("the statistics show far more than was sent");

  if (RasHangUp(h) != 0) return Fail("hang-up of nv0");
  HRASCONN still = h;
  for (int i = 0; i < 100 && still != 0; ++i) {
    still = FindLink(&state);
    if (still != 0) Pause();
  }
  if (still != 0) return Fail("nv0 is still a connection after the hang-up");
  RAS_STATS gone{};
  gone.dwSize = sizeof gone;
  if (RasGetLinkStatistics(h, 0, &gone) != static_cast<DWORD>(E_INVALIDARG))
    return Fail("statistics of a hung-up link must be refused");
  std::printf("netns_probe: nv0 hung up and gone\n");
  ce::net::InstallLinuxServices(options);  // drop the first backend before exit
  return 0;
}
