// Real-interface probe of the Linux network backend's link handling, run by
// netns_links_test.sh inside a network namespace made for it: nv0 (down at
// start, its peer nv1 in a second namespace) is the watched link, and 30
// veth pairs of this namespace are up beside it. The probe checks that
// - traffic sent 100 ms after nv0 comes up, looked at only a second later,
//   is counted in full (the counters as they stood at link-up);
// - nv0 is listed among the active connections with 61 links up;
// - more than 4 GiB between two looks, at the fastest rate the pair
//   carries, is counted in full in 64 bits;
// - interfaces created and deleted again and again are forgotten;
// - a steady poll (listing, state, statistics, 64-bit totals) makes no
//   heap allocation.
//
// Usage: netns_links_probe PEER_NETNS_PATH LOCAL_ADDRESS PEER_ADDRESS
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <new>
#include <thread>

#include "ce/net_linux.h"
#include "ce/ras.h"
#include "netns_sockets.h"

// Every allocation of the program through operator new is counted.
static std::atomic<uint64_t> g_allocations{0};
void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr char16_t kLink[] = u"nv0";
constexpr uint16_t kPort = 47232;

int Fail(const char* what) {
  std::fprintf(stderr, "netns_links_probe: FAIL: %s\n", what);
  return 1;
}

uint64_t Counter(const char* which) {
  std::ifstream in(std::string("/sys/class/net/nv0/statistics/") + which);
  uint64_t v = 0;
  in >> v;
  return v;
}

// nv0's handle among the active connections (0 when absent), and how many
// connections were listed.
HRASCONN FindLink(DWORD* listed) {
  RASCONN conns[20] = {};
  conns[0].dwSize = sizeof(RASCONN);
  DWORD cb = sizeof conns, count = 0;
  *listed = 0;
  if (RasEnumConnections(conns, &cb, &count) != 0) return 0;
  *listed = count;
  for (DWORD i = 0; i < count; ++i)
    if (std::u16string(conns[i].szEntryName) == kLink) return conns[i].hrasconn;
  return 0;
}

// Sends `bytes` in datagrams of `size` from `from` to address:kPort.
bool Send(int from, const char* address, uint64_t bytes, size_t size) {
  static char payload[65000];
  std::memset(payload, 'n', sizeof payload);
  sockaddr_in sa;
  Ipv4(address, kPort, &sa);
  for (uint64_t sent = 0; sent < bytes; sent += size) {
    if (sendto(from, payload, size, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0 && errno != ENOBUFS &&
        errno != ECONNREFUSED)
      return false;
  }
  return true;
}

bool Stats(HRASCONN h, RAS_STATS* st, uint64_t* rx64, uint64_t* tx64) {
  *st = RAS_STATS{};
  st->dwSize = sizeof *st;
  return RasGetLinkStatistics(h, 0, st) == 0 && RasGetLinkTotals64(h, rx64, tx64) == 0;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: netns_links_probe PEER_NETNS_PATH LOCAL_ADDRESS PEER_ADDRESS");
  ce::net::LinuxOptions options;
  options.useNetworkManager = false;  // the namespace's links are ours, not the host's
  options.useModemManager = false;
  options.connectTarget = [] { return std::u16string(kLink); };
  std::shared_ptr<ce::net::Services> backend = ce::net::InstallNewLinuxServices(options);

  // --- link-up: traffic 100 ms after, looked at a second later ---
  DWORD listed = 0;
  if (FindLink(&listed) != 0) return Fail("nv0 is listed while it is down");
  if (listed != 20) return Fail("with 60 links up, 20 connections are listed");
  uint64_t rxDown = Counter("rx_bytes"), txDown = Counter("tx_bytes");
  if (std::system("ip link set nv0 up") != 0) return Fail("ip link set nv0 up");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int local = BoundSocket("", argv[2], 0);
  int peer = BoundSocket(argv[1], argv[3], 0);
  if (local < 0 || peer < 0) return Fail("sockets on the veth addresses");
  if (!Send(peer, argv[2], 5u << 20, 1000) || !Send(local, argv[3], 1u << 20, 1000))
    return Fail("datagrams between the veth ends");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  HRASCONN h = FindLink(&listed);
  if (h == 0) return Fail("nv0 is not among the active connections with 61 links up");
  RAS_STATS st;
  uint64_t rx64 = 0, tx64 = 0;
  if (!Stats(h, &st, &rx64, &tx64)) return Fail("statistics of nv0");
  uint64_t rxKernel = Counter("rx_bytes") - rxDown, txKernel = Counter("tx_bytes") - txDown;
  std::printf("netns_links_probe: after link-up: counted in %llu out %llu, kernel in %llu out %llu\n",
              (unsigned long long)rx64, (unsigned long long)tx64, (unsigned long long)rxKernel,
              (unsigned long long)txKernel);
  if (rxKernel < (5u << 20) || rx64 != rxKernel || tx64 != txKernel)
    return Fail("the traffic right after link-up is not counted in full");

  // --- more than 4 GiB between two looks, as fast as the pair goes ---
  uint64_t rxBefore = rx64, txBefore = tx64;
  uint64_t txStart = Counter("tx_bytes");
  auto started = std::chrono::steady_clock::now();
  if (!Send(local, argv[3], 5ull << 30, 65000)) return Fail("the fast stream");
  double seconds = Seconds(started);
  uint64_t txKernelDelta = Counter("tx_bytes") - txStart;
  if (!Stats(h, &st, &rx64, &tx64)) return Fail("statistics of nv0 after the fast stream");
  std::printf("netns_links_probe: fast stream: %llu bytes in %.2f s (%.2f GB/s), counted %llu\n",
              (unsigned long long)txKernelDelta, seconds, txKernelDelta / seconds / 1e9,
              (unsigned long long)(tx64 - txBefore));
  if (txKernelDelta <= (4ull << 30)) return Fail("less than 4 GiB crossed the pair");
  if (tx64 - txBefore != txKernelDelta || rx64 < rxBefore)
    return Fail("the fast stream is not counted in full in 64 bits");
  if (st.dwBytesXmited != static_cast<DWORD>(tx64)) return Fail("the record's field is not the low word");
  close(local);
  close(peer);

  // --- a steady poll allocates nothing ---
  for (int i = 0; i < 3; ++i) FindLink(&listed);  // settled
  uint64_t allocationsBefore = g_allocations.load();
  for (int i = 0; i < 1000; ++i) {
    RASCONNSTATUS status{};
    status.dwSize = sizeof status;
    if (FindLink(&listed) != h || RasGetConnectStatus(h, &status) != 0 || !Stats(h, &st, &rx64, &tx64))
      return Fail("steady polls of nv0");
  }
  uint64_t allocations = g_allocations.load() - allocationsBefore;
  std::printf("netns_links_probe: 1000 steady polls: %llu heap allocations\n", (unsigned long long)allocations);
  if (allocations != 0) return Fail("a steady poll allocates");

  // --- interfaces that come and go are forgotten ---
  size_t settled = 0;
  for (int i = 0; i < 60; ++i) {
    if (std::system("ip link add nvtmp0 type veth peer name nvtmp1 && ip link set nvtmp0 up && "
                    "ip link set nvtmp1 up") != 0)
      return Fail("ip link add");
    FindLink(&listed);
    if (std::system("ip link del nvtmp0") != 0) return Fail("ip link del");
    if (FindLink(&listed) != h) return Fail("nv0 lost among links that come and go");
    if (i == 10) settled = ce::net::RememberedLinuxInstances(backend);
  }
  size_t remembered = ce::net::RememberedLinuxInstances(backend);
  std::printf("netns_links_probe: 60 create/delete cycles: %zu remembered after 10, %zu at the end\n", settled,
              remembered);
  if (remembered > settled) return Fail("instances of deleted interfaces are remembered");
  ce::net::InstallLinuxServices(options);  // drop the first backend before exit
  return 0;
}
