// The poller with a service that counts in 64 bits: the session's figures
// are the service's true totals, however much passed between two polls;
// without them (or when they do not belong to the answer) the 32-bit
// growth rules stand.
#include <gtest/gtest.h>

#include <optional>

#include "accounting/poller.h"
#include "core/counters.h"
#include "ce/net_script.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "platform/net/services.h"
#include "support/device_fixture.h"
#include "support/meter_setup.h"
#include "support/meter_state_reset.h"

namespace {

// The scripted service with 64-bit totals of its own beside it.
class WideService : public ce::net::Services {
 public:
  explicit WideService(std::shared_ptr<ce::net::Services> inner) : inner_(std::move(inner)) {}
  std::optional<std::pair<uint64_t, uint64_t>> totals;

  DWORD RasGetLinkTotals64(HRASCONN, uint64_t* received, uint64_t* sent) override {
    if (!totals) return ERROR_NOT_SUPPORTED;
    *received = totals->first;
    *sent = totals->second;
    return 0;
  }
  DWORD RasEnumConnections(RASCONN* c, DWORD* cb, DWORD* n) override { return inner_->RasEnumConnections(c, cb, n); }
  DWORD RasGetConnectStatus(HRASCONN h, RASCONNSTATUS* s) override { return inner_->RasGetConnectStatus(h, s); }
  DWORD RasGetLinkStatistics(HRASCONN h, DWORD e, RAS_STATS* s) override {
    return inner_->RasGetLinkStatistics(h, e, s);
  }
  DWORD RasHangUp(HRASCONN h) override { return inner_->RasHangUp(h); }
  DWORD RasEnumEntries(RASENTRYNAME* e, DWORD* cb, DWORD* n) override { return inner_->RasEnumEntries(e, cb, n); }
  HRESULT MapUrlToDestination(LPCWSTR u, GUID* g, DWORD* i) override { return inner_->MapUrlToDestination(u, g, i); }
  HRESULT EstablishConnection(const CONNMGR_CONNECTIONINFO& i, HANDLE* h) override {
    return inner_->EstablishConnection(i, h);
  }
  HRESULT GetConnectionStatus(HANDLE h, DWORD* s) override { return inner_->GetConnectionStatus(h, s); }
  HRESULT ReleaseConnection(HANDLE h, LONG c) override { return inner_->ReleaseConnection(h, c); }
  LONG LineInitializeEx(HLINEAPP* a, LPCWSTR n, DWORD* d, DWORD* v, LINEINITIALIZEEXPARAMS* p) override {
    return inner_->LineInitializeEx(a, n, d, v, p);
  }
  LONG LineNegotiateAPIVersion(HLINEAPP a, DWORD d, DWORD l, DWORD h, DWORD* v, LINEEXTENSIONID* e) override {
    return inner_->LineNegotiateAPIVersion(a, d, l, h, v, e);
  }
  LONG LineNegotiateExtVersion(HLINEAPP a, DWORD d, DWORD v, DWORD l, DWORD h, DWORD* o) override {
    return inner_->LineNegotiateExtVersion(a, d, v, l, h, o);
  }
  LONG LineGetDevCaps(HLINEAPP a, DWORD d, DWORD v, DWORD e, LINEDEVCAPS* c) override {
    return inner_->LineGetDevCaps(a, d, v, e, c);
  }
  LONG LineOpen(HLINEAPP a, DWORD d, HLINE* l, DWORD v, DWORD e, DWORD_PTR i, DWORD p, DWORD m) override {
    return inner_->LineOpen(a, d, l, v, e, i, p, m);
  }
  LONG LineGetLineDevStatus(HLINE l, LINEDEVSTATUS* s) override { return inner_->LineGetLineDevStatus(l, s); }
  LONG LineClose(HLINE l) override { return inner_->LineClose(l); }
  LONG LineShutdown(HLINEAPP a) override { return inner_->LineShutdown(a); }

 private:
  std::shared_ptr<ce::net::Services> inner_;
};

class PollerWide : public SimDeviceTest {
 protected:
  void SetUp() override {
    ResetMeterState();
    net = ce::net::InstallScripted();
    wide = std::make_shared<WideService>(ce::net::Installed());
    ce::net::Install(wide);
    window = MakeItemStandIn();
    ASSERT_NE(window, 0u);
    PutText(rec.connect, kConnectChars, u"veth0");
    ce::sim::SetLocalTime(SYSTEMTIME{2008, 2, 0, 3, 9, 5, 0, 0});
  }
  void TearDown() override {
    ce::sim::ResetWindowSystem();
    ce::net::UninstallNetwork();
    ResetMeterState();
  }
  // One poll that sees the service at these 64-bit totals.
  void PollAt(HRASCONN c, uint64_t in, uint64_t out, bool withWide = true) {
    net.SetLinkStats(c, ce::net::LinkStats{DWORD(out), DWORD(in), 0, 1000});
    if (withWide) wide->totals = std::make_pair(in, out);
    else wide->totals.reset();
    PollConnection(rec, window);
  }

  ce::net::ScriptedNetwork net = ce::net::InstallScripted();
  std::shared_ptr<WideService> wide;
  HWND window = 0;
};

TEST_F(PollerWide, MoreThan4GiBBetweenTwoPollsIsCountedInFull) {
  HRASCONN c = net.AddConnection(u"veth0");
  PollAt(c, 0, 0);  // starts the session
  struct { uint64_t in, out; } polls[] = {
      {5'760'000'000ull, 1'000},             // 0.96 GB/s, 6 s: wraps more than once in 32 bits
      {13'960'000'000ull, 9'000'000'000ull},  // 8.2 GB/s for a second
      {13'960'000'100ull, 9'000'000'000ull},
  };
  for (const auto& p : polls) {
    PollAt(c, p.in, p.out);
    EXPECT_EQ(uint64_t(SessionSum64(rec, kTermIn)), p.in);
    EXPECT_EQ(uint64_t(SessionSum64(rec, kTermOut)), p.out);
    EXPECT_EQ(rec.SessionIn, int32_t(uint32_t(p.in)));  // the phone's field wraps
  }
}

TEST_F(PollerWide, WithoutTrueFiguresOrWithOnesOfAnotherAnswerThe32BitRulesStand) {
  HRASCONN c = net.AddConnection(u"veth0");
  PollAt(c, 0, 0);
  PollAt(c, 5'760'000'000ull, 0, false);  // no 64-bit figures: the growth mod 2^32
  EXPECT_EQ(uint64_t(SessionSum64(rec, kTermIn)), 5'760'000'000ull % (1ull << 32));
  // Totals whose low word is not the record's belong to another answer.
  net.SetLinkStats(c, ce::net::LinkStats{0, 2'000'000'000u, 0, 2000});
  wide->totals = std::make_pair(uint64_t{9'000'000'000ull}, uint64_t{0});
  PollConnection(rec, window);
  EXPECT_EQ(uint64_t(SessionSum64(rec, kTermIn)), 2'000'000'000ull);
}

}  // namespace
