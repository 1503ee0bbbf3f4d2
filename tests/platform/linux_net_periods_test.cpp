// The watched link's periods against a fixture tree, looked at as the item's
// poller looks (list, state, statistics): a period that ends between two
// looks is still answered with every byte it carried before the session
// closes, a period no look saw while up is a session of its own, a link
// that is down or deleted keeps its figures, and periods that ended unseen
// are merged. Also what a save keeps of a baseline the start restored.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ce/net_linux.h"
#include "ce/ras.h"
#include "platform/net/services.h"
#include "support/device_fixture.h"

namespace fs = std::filesystem;

namespace {

// What one look of the poller found for the watched entry.
struct Look {
  bool listed = false;
  DWORD state = 0;
  uint64_t rx = 0;
  uint64_t tx = 0;
  DWORD durationMs = 0;
  bool operator==(const Look& o) const {
    return listed == o.listed && (!listed || (state == o.state && rx == o.rx && tx == o.tx && durationMs == o.durationMs));
  }
};

std::ostream& operator<<(std::ostream& os, const Look& l) {
  if (!l.listed) return os << "{not listed}";
  return os << "{state " << l.state << ", rx " << l.rx << ", tx " << l.tx << ", " << l.durationMs << " ms}";
}

Look Gone() { return {}; }
Look Up(uint64_t rx, uint64_t tx, DWORD ms) { return {true, RASCS_Connected, rx, tx, ms}; }

class LinuxNetPeriods : public ::testing::Test {
 public:
  void SetUp() override {
    char templ[] = "/tmp/norvane-periods-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    fs::create_directories(root_ / "sys/class/net");
    options_.sysfsRoot = (root_ / "sys").string();
    options_.procRoot = (root_ / "proc").string();
    options_.toolDirs = {};
    options_.clockMs = [this] { return clock_; };
    options_.connectTarget = [] { return std::u16string(u"eth0"); };
    options_.baselineFile = (root_ / "baseline").string();
    options_.bootIdPath = (root_ / "boot_id").string();
    options_.savedUnitBytes = 1024;
    WriteHostTree(root_ / "boot_id", "boot-one\n");
  }
  void TearDown() override {
    ce::net::Install(nullptr);
    backend_.reset();
    fs::remove_all(root_);
  }
  void SetLink(const std::string& name, uint32_t ifindex, bool up, uint64_t rx, uint64_t tx) {
    fs::path dir = root_ / "sys/class/net" / name;
    WriteHostTree(dir / "ifindex", std::to_string(ifindex) + "\n");
    WriteHostTree(dir / "flags", up ? "0x1043\n" : "0x1002\n");
    WriteHostTree(dir / "operstate", up ? "up\n" : "down\n");
    WriteHostTree(dir / "statistics/rx_bytes", std::to_string(rx) + "\n");
    WriteHostTree(dir / "statistics/tx_bytes", std::to_string(tx) + "\n");
  }
  void Delete(const std::string& name) { fs::remove_all(root_ / "sys/class/net" / name); }
  bool Start(const std::string& tag = "") {
    backend_ = ce::net::CreateLinuxServices(options_);
    ce::net::Install(backend_);
    return ce::net::RestoreLinuxBaseline(backend_, tag);
  }
  // One look of the poller at eth0.
  Look Poll() {
    RASCONN conns[20] = {};
    conns[0].dwSize = sizeof(RASCONN);
    DWORD cb = sizeof conns, count = 0;
    EXPECT_EQ(RasEnumConnections(conns, &cb, &count), 0u);
    Look look;
    for (DWORD i = 0; i < count; ++i) {
      if (std::u16string(conns[i].szEntryName) != u"eth0") continue;
      look.listed = true;
      RASCONNSTATUS status{};
      status.dwSize = sizeof status;
      EXPECT_EQ(RasGetConnectStatus(conns[i].hrasconn, &status), 0u);
      look.state = status.rasconnstate;
      RAS_STATS st{};
      st.dwSize = sizeof st;
      EXPECT_EQ(RasGetLinkStatistics(conns[i].hrasconn, 0, &st), 0u);
      look.rx = st.dwBytesRcved;
      look.tx = st.dwBytesXmited;
      look.durationMs = st.dwConnectDuration;
    }
    return look;
  }

  fs::path root_;
  ce::net::LinuxOptions options_;
  uint64_t clock_ = 1000;
  std::shared_ptr<ce::net::Services> backend_;
};

// A step: move the clock, change the tree, then look.
struct Step {
  uint64_t advanceMs;
  const char* change;  // "up RX TX", "down RX TX", "delete", "" (nothing)
  Look expect;
};

}  // namespace

TEST_F(LinuxNetPeriods, EveryPeriodIsAnsweredWithAllItsBytesBeforeTheSessionCloses) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"taken down between two looks: the down link's counters are the last figures",
       {{0, "up 100 100", Up(0, 0, 0)},
        {1000, "up 600 200", Up(500, 100, 1000)},
        {1000, "down 900 300", Up(800, 200, 2000)},
        {1000, "", Gone()},
        {1000, "", Gone()}}},
      {"deleted between two looks: the figures of its last look",
       {{0, "up 100 100", Up(0, 0, 0)},
        {1000, "up 600 200", Up(500, 100, 1000)},
        {1000, "delete", Up(500, 100, 2000)},
        {1000, "", Gone()}}},
      {"up and down again between two looks: a session of its own, its start then its figures",
       {{0, "down 100 100", Gone()},
        {1000, "up 100 100", Up(0, 0, 0)},
        {1000, "up 200 100", Up(100, 0, 1000)},
        {1000, "down 5000 900", Up(4900, 800, 2000)},
        {1000, "", Gone()},
        {1000, "up 5000 900", Up(0, 0, 0)},
        {1000, "up 5100 900", Up(100, 0, 1000)}}},
      {"down and up again between two looks: the session closes, the next one starts from the link-up",
       {{0, "up 100 100", Up(0, 0, 0)},
        {1000, "up 300 100", Up(200, 0, 1000)},
        {1000, "down 700 100", Up(600, 0, 2000)},
        {1000, "up 700 100", Gone()},
        {1000, "up 900 100", Up(200, 0, 1000)},
        {1000, "up 1000 100", Up(300, 0, 2000)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Delete("eth0");
    clock_ = 1000;
    Start();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      clock_ += s.advanceMs;
      std::string change = s.change;
      unsigned long long rx = 0, tx = 0;
      if (change == "delete") {
        Delete("eth0");
      } else if (std::sscanf(change.c_str(), "up %llu %llu", &rx, &tx) == 2) {
        SetLink("eth0", 2, true, rx, tx);
      } else if (std::sscanf(change.c_str(), "down %llu %llu", &rx, &tx) == 2) {
        SetLink("eth0", 2, false, rx, tx);
      }
      EXPECT_EQ(Poll(), s.expect) << "step " << i << " (" << s.change << ")";
    }
  }
}

TEST_F(LinuxNetPeriods, AHostLookingBesideTheItemTakesNothingIn) {
  // The host's status line looks at the same connection between the
  // item's looks: the item still gets the ended period's figures, and a
  // save still holds what the item holds.
  auto observed = [this] {
    ce::net::LinuxObserverScope observe;
    return Poll();
  };
  SetLink("eth0", 2, false, 100, 100);
  Start();
  EXPECT_EQ(Poll(), Gone());
  SetLink("eth0", 2, true, 600, 100);
  EXPECT_EQ(observed(), Up(500, 0, 0));
  EXPECT_EQ(observed(), Up(500, 0, 0));
  EXPECT_EQ(Poll(), Up(500, 0, 0));  // the item's session starts
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "s"));
  clock_ += 1000;
  SetLink("eth0", 2, false, 900, 100);
  EXPECT_EQ(observed(), Up(800, 0, 1000));
  EXPECT_EQ(Poll(), Up(800, 0, 1000));  // its figures
  EXPECT_EQ(observed(), Gone());
  EXPECT_EQ(observed(), Gone());
  EXPECT_EQ(Poll(), Gone());  // its close
  // The save held the session's start: a restart counts all 800 bytes.
  SetLink("eth0", 2, true, 900, 100);
  ASSERT_TRUE(Start("s"));
  Poll();
  EXPECT_EQ(Poll().rx, 800u);
}

TEST_F(LinuxNetPeriods, ASaveKeepsWhatTheItemHoldsAndARestoredBaselineUntilTakenUp) {
  // First run: a save after the session's start, whose figures the item
  // does not hold, keeps the count's start.
  SetLink("eth0", 2, false, 10'000, 10'000);
  Start();
  EXPECT_EQ(Poll(), Gone());
  SetLink("eth0", 2, true, 13'000, 10'000);
  EXPECT_EQ(Poll(), Up(3'000, 0, 0));
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "s1"));
  // Killed there: the next start counts from the count's start.
  SetLink("eth0", 2, true, 14'000, 10'000);
  ASSERT_TRUE(Start("s1"));
  Poll();
  EXPECT_EQ(Poll().rx, 4'000u);  // the second answer: the item holds it
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "s2"));
  // Restarted with the link down: saves before the link is up again keep
  // the restored baseline, whichever save is in place at the next start.
  SetLink("eth0", 2, false, 15'000, 10'000);
  ASSERT_TRUE(Start("s2"));
  EXPECT_EQ(Poll(), Gone());
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "s3"));
  ASSERT_TRUE(Start("s3"));
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "s4"));
  ASSERT_TRUE(Start("s4"));
  SetLink("eth0", 2, true, 15'500, 10'000);
  Poll();
  // The save s2 held 4,000 bytes as 3 kB: the 928 it did not hold and the
  // 1,500 since.
  EXPECT_EQ(Poll().rx, 4'000u % 1024 + 1'500u);
}

TEST_F(LinuxNetPeriods, AHostTakingTheItemsLookReadsOnlyWhenTheItemHasNotLooked) {
  // The host's line, painted right after the item's poll, answers from what
  // that poll read (the listing, the state, the counters: no reading and no
  // question to the host of its own); a look with no poll of the item since
  // the last one reads afresh, as a plain observer does.
  int asked = 0;
  options_.connectTarget = [&asked] {
    ++asked;
    return std::u16string(u"eth0");
  };
  options_.connectTargetChanges = [] { return UINT64_MAX; };  // always asked
  enum Who { kItem, kTaker, kObserver };
  struct Case {
    Who who;
    const char* change;  // "up RX TX", "" (nothing)
    Look expect;
    int asks;  // questions to the host for the watched entry
  };
  const Case cases[] = {
      {kTaker, "", Gone(), 1},                    // no look of the item yet: its own
      {kItem, "up 600 100", Up(500, 0, 0), 1},    // the item's session starts
      {kItem, "up 700 150", Up(600, 50, 0), 1},
      {kTaker, "up 900 200", Up(600, 50, 0), 0},  // the item's reading, not the tree's
      {kTaker, "", Up(800, 100, 0), 1},           // taken once: then its own
      {kItem, "up 1000 250", Up(900, 150, 0), 1},
      {kObserver, "up 1100 250", Up(1000, 150, 0), 1},  // a plain observer reads
      {kTaker, "up 1200 300", Up(1000, 150, 0), 0},     // the last reading, none of its own
      {kItem, "", Up(1100, 200, 0), 1},
  };
  SetLink("eth0", 2, false, 100, 100);
  Start();
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    unsigned long long rx = 0, tx = 0;
    if (std::sscanf(c.change, "up %llu %llu", &rx, &tx) == 2) SetLink("eth0", 2, true, rx, tx);
    asked = 0;
    Look look;
    if (c.who == kItem) {
      look = Poll();
    } else {
      ce::net::LinuxObserverScope observe(c.who == kTaker);
      look = Poll();
    }
    EXPECT_EQ(look, c.expect) << "step " << i;
    EXPECT_EQ(asked, c.asks) << "step " << i;
  }
}
