// The connect worker and the UI thread on the real device (real threads,
// scripted network services): thousands of cycles of connect, cancel,
// hang-up and session close, in every order of the four, with the worker
// racing each of them. Run under ThreadSanitizer in CI (label "tsan"): no
// report, and no connection request released twice or left live.
// NORVANE_CYCLES sets the cycles (default 10,000).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <array>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

#include "accounting/poller.h"
#include "accounting/session.h"
#include "ce/device.h"
#include "ce/net_script.h"
#include "core/meter_state.h"
#include "support/device_fixture.h"
#include "support/meter_state_reset.h"
#include "connection/control.h"

namespace {

int Cycles() {
  const char* env = std::getenv("NORVANE_CYCLES");
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 10000;
}

class ConnectStressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    ASSERT_NO_FATAL_FAILURE(BootOnFreshFolder(ce::device::Kind::Real, "stress", &root_, base));
    ResetMeterState();
    const char16_t entry[] = u"GPRS";
    std::copy(std::begin(entry), std::end(entry), rec.connect);
    net_ = ce::net::InstallScripted();
    net_.AddEntry(u"GPRS");
    net_.OnConnected(u"GPRS", true);
  }
  void TearDown() override {
    ce::net::UninstallNetwork();
    ShutDownAndRemove(root_);
  }
  // Taps "disconnect" until no worker runs, as the user would: a cancel
  // that came before the worker stored its request leaves it waiting, and
  // the next hang-up ends that wait.
  static void HangUpUntilNoWorker() {
    while (ConnectWorkerRunning()) {
      HangUp(rec);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  std::string root_;
  ce::net::ScriptedNetwork net_ = ce::net::InstallScripted();
};

TEST_F(ConnectStressTest, EveryOrderOfConnectCancelHangUpAndCloseReleasesEachRequestOnce) {
  // The four UI-thread actions; "connect" and "cancel" are both the tap.
  const std::array<std::function<void()>, 4> actions = {
      [] { ToggleConnection(rec); },  // connect (or hang up when one is pending)
      [] { ToggleConnection(rec); },  // cancel: a second tap while the worker waits
      [] { HangUp(rec); },
      [] {  // the poller finds the session gone
        rec.Connected = 1;
        CloseSession(rec);
      },
  };
  std::array<int, 4> order = {0, 1, 2, 3};
  std::mt19937 random(4300);
  const int cycles = Cycles();
  for (int cycle = 0; cycle < cycles; ++cycle) {
    if (cycle % 24 == 0) std::sort(order.begin(), order.end());
    // Some requests come up at once, some are still waiting when the UI
    // acts, so the worker's wait is cut by a release (its next status
    // query fails and it ends without sleeping).
    // Now and then the request waits first: the worker sleeps its 100 ms
    // and finds the request taken back when it wakes.
    if (cycle % 500 == 250) net_.SetConnMgrScript({{S_OK, CONNMGR_STATUS_WAITINGCONNECTION, 1}});
    else net_.SetConnMgrScript({});
    for (int a : order) {
      actions[size_t(a)]();
      if (random() % 3 == 0) std::this_thread::yield();
    }
    // A tick: the poll clears ConnectPending; then everything is given back.
    HangUpUntilNoWorker();
    rec.ConnectPending = 0;
    HangUp(rec);
    ASSERT_EQ(net_.DoubleReleases(), 0u) << "cycle " << cycle;
    ASSERT_TRUE(net_.LiveConnMgrHandles().empty()) << "cycle " << cycle << ": a request leaked";
    ASSERT_EQ(rec.ConnHandle.load(), 0u);
    if (cycle % 256 == 0) net_.ClearCalls();
    std::next_permutation(order.begin(), order.end());
  }
  std::printf("%d cycles, no request released twice\n", cycles);
}

}  // namespace
