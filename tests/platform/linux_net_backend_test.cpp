// The Linux network backend against fixture folders: a fake sysfs tree, a
// fake route table and fake tools (small scripts that log their arguments),
// with a hand-moved clock. Covers entries, connection states, statistics
// with their baseline and sanity rules, hang-up, connect and the signal line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ce/connmgr.h"
#include "ce/net_linux.h"
#include "ce/ras.h"
#include "ce/tapi.h"
#include "platform/net/services.h"
#include "support/device_fixture.h"

namespace fs = std::filesystem;

namespace {

// The calls under test return DWORD while E_INVALIDARG is a signed HRESULT, so it is cast once
// here to compare without a sign mismatch.
constexpr DWORD kRejected = static_cast<DWORD>(E_INVALIDARG);

// Tests fill this by position, so the order of the fields matters: name, ifindex, flags,
// operstate, carrier, speed, rx, tx. The defaults describe a link that is up with no known speed.
// The low bit of flags is the administrative up bit: 0x1003 is up, 0x1002 is taken down.
struct Link {
  std::string name;
  uint32_t ifindex;
  std::string flags = "0x1003";
  std::string operstate = "up";
  std::string carrier = "1";
  std::string speed = "-1";
  uint64_t rx = 0;
  uint64_t tx = 0;
};

// Each test builds its tree, tools and options_ first and then calls Start(). After that it plays
// the kernel by rewriting files, and the next call into the backend sees the change. The
// enumeration helpers are therefore not neutral: each one is a look at the links that can set a
// baseline or book traffic.
class LinuxNet : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char templ[] = "/tmp/norvane-linuxnet-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    fs::create_directories(root_ / "sys/class/net");
    fs::create_directories(root_ / "tools");
    options_.sysfsRoot = (root_ / "sys").string();
    options_.procRoot = (root_ / "proc").string();
    options_.toolDirs = {(root_ / "tools").string()};
    // The backend's time comes from clock_, so durations in the tests are exact and do not depend
    // on how fast the machine runs.
    options_.clockMs = [this] { return clock_.load(); };
    // Long enough for the quick fake tools to end within the wait, so RasHangUp can report their
    // real outcome. The slow hang-up test lowers it on purpose.
    options_.hangUpWaitMs = 5000;
  }
  // The backend goes before the folder does: uninstalling waits for a running command, and that
  // command's script and log live under root_.
  void TearDown() override {
    ce::net::Install(nullptr);
    backend_.reset();
    fs::remove_all(root_);
  }

  fs::path Net(const std::string& name) { return root_ / "sys/class/net" / name; }
  // Adds the newline that sysfs puts after each value. Calling it again for the same name rewrites
  // all the files, counters included.
  void AddLink(const Link& l) {
    WriteHostTree(Net(l.name) / "ifindex", std::to_string(l.ifindex) + "\n");
    WriteHostTree(Net(l.name) / "flags", l.flags + "\n");
    WriteHostTree(Net(l.name) / "operstate", l.operstate + "\n");
    WriteHostTree(Net(l.name) / "carrier", l.carrier + "\n");
    WriteHostTree(Net(l.name) / "speed", l.speed + "\n");
    SetCounters(l.name, l.rx, l.tx);
  }
  void SetCounters(const std::string& name, uint64_t rx, uint64_t tx) {
    WriteHostTree(Net(name) / "statistics/rx_bytes", std::to_string(rx) + "\n");
    WriteHostTree(Net(name) / "statistics/tx_bytes", std::to_string(tx) + "\n");
  }
  // Writes the text exactly as given, so the caller supplies the newline and can also write
  // malformed or empty contents.
  void Set(const std::string& name, const std::string& attribute, const std::string& text) {
    WriteHostTree(Net(name) / attribute, text);
  }
  // A fake tool: a script that logs its arguments and runs `body`.
  void AddTool(const std::string& name, const std::string& body) {
    fs::path path = root_ / "tools" / name;
    // The call is logged before the body runs, so a tool that fails or sleeps still leaves its
    // line. The script's exit status is the body's.
    WriteHostTree(path, "#!/bin/sh\necho \"" + name + " $*\" >> '" + (root_ / "calls").string() +
                        "'\n" + body + "\n");
    // The tools are run as programs, so the file needs its execute bit as well as its contents.
    fs::permissions(path, fs::perms::owner_all);
  }
  // Empty when no tool has run, which some tests use to show that nothing was started.
  std::string Calls() { return ReadHostFile(root_ / "calls"); }

  // May be called again within a test: the new backend replaces the old one and begins without its
  // baselines. The fixture keeps its own reference for the helpers that take a backend rather than
  // a handle alone.
  void Start() {
    backend_ = ce::net::CreateLinuxServices(options_);
    ce::net::Install(backend_);
  }

  struct Conn {
    HRASCONN handle;
    std::u16string name;
  };
  // Lists at most 20 connections. A failed call also gives an empty vector, so pass `result` where
  // "none" and "error" must be told apart.
  std::vector<Conn> Connections(DWORD* result = nullptr) {
    RASCONN conns[20] = {};
    // Only the first record carries the size; the RAS call reads the record version from there.
    conns[0].dwSize = sizeof(RASCONN);
    DWORD cb = sizeof conns, count = 0;
    DWORD r = RasEnumConnections(conns, &cb, &count);
    if (result) *result = r;
    std::vector<Conn> out;
    if (r == 0) {
      EXPECT_EQ(cb, count * sizeof(RASCONN));
      for (DWORD i = 0; i < count; ++i) out.push_back({conns[i].hrasconn, conns[i].szEntryName});
    }
    return out;
  }
  // Gives 0 when the name is not connected. It enumerates afresh each time, so tests also call it
  // just to make the backend look at the links.
  HRASCONN HandleOf(const std::u16string& name) {
    for (const Conn& c : Connections())
      if (c.name == name) return c.handle;
    return 0;
  }
  DWORD State(HRASCONN h) {
    RASCONNSTATUS st{};
    st.dwSize = sizeof st;
    DWORD r = RasGetConnectStatus(h, &st);
    // The all-ones value means that the call itself failed. That differs from RASCS_Disconnected,
    // which is a successful answer about a handle the backend still knows.
    return r == 0 ? static_cast<DWORD>(st.rasconnstate) : 0xFFFFFFFFu;
  }
  // The record is cleared before the call, so any figures found in it afterwards were written by
  // that call, even when it returned an error.
  DWORD Stats(HRASCONN h, RAS_STATS* st) {
    *st = RAS_STATS{};
    st->dwSize = sizeof *st;
    return RasGetLinkStatistics(h, 0, st);
  }
  // Asks for the size with no buffer, then fetches into a buffer of that size. The first call is
  // expected to fail with ERROR_BUFFER_TOO_SMALL even on a machine without entries.
  std::vector<std::u16string> Entries() {
    DWORD cb = 0, count = 0;
    EXPECT_EQ(RasEnumEntries(nullptr, nullptr, nullptr, &cb, &count),
              static_cast<DWORD>(ERROR_BUFFER_TOO_SMALL));
    EXPECT_EQ(cb % sizeof(RASENTRYNAME), 0u);
    std::vector<RASENTRYNAME> buf(cb / sizeof(RASENTRYNAME));
    std::vector<std::u16string> names;
    // Keeps buf[0] from being touched if the size came back as 0.
    if (buf.empty()) return names;
    buf[0].dwSize = sizeof(RASENTRYNAME);
    EXPECT_EQ(RasEnumEntries(nullptr, nullptr, buf.data(), &cb, &count), 0u);
    for (DWORD i = 0; i < count; ++i) names.push_back(buf[i].szEntryName);
    return names;
  }

  fs::path root_;
  ce::net::LinuxOptions options_;
  // Milliseconds. Time stands still unless a test adds to it, and being atomic it can be read from
  // a background thread while the test moves it.
  std::atomic<uint64_t> clock_{1000};
  std::shared_ptr<ce::net::Services> backend_;
};

}  // namespace

// ---- phonebook entries ----

TEST_F(LinuxNet, EntriesAnswerTheTwoCallProtocolWithoutLoopback) {
  // wlan0 is written before eth0, so the expected order cannot come from the order of creation.
  AddLink({"wlan0", 3});
  AddLink({"eth0", 2});
  AddLink({"lo", 1, "0x9"});
  Start();
  EXPECT_EQ(Entries(), (std::vector<std::u16string>{u"eth0", u"wlan0"}));

  // A buffer one record too small answers the size again, fills nothing.
  RASENTRYNAME one[1] = {};
  one[0].dwSize = sizeof(RASENTRYNAME);
  DWORD cb = sizeof one, count = 0;
  EXPECT_EQ(RasEnumEntries(nullptr, nullptr, one, &cb, &count),
            static_cast<DWORD>(ERROR_BUFFER_TOO_SMALL));
  EXPECT_EQ(cb, 2 * sizeof(RASENTRYNAME));
  EXPECT_EQ(one[0].szEntryName[0], 0);
}

TEST_F(LinuxNet, LoopbackIsListedOnlyWhenAsked) {
  // A loopback link reports operstate "unknown"; with the up bit set that has to count as
  // connected.
  AddLink({"lo", 1, "0x49", "unknown"});
  options_.includeLoopback = true;
  Start();
  EXPECT_EQ(Entries(), (std::vector<std::u16string>{u"lo"}));
  EXPECT_EQ(State(HandleOf(u"lo")), static_cast<DWORD>(RASCS_Connected));
}

TEST_F(LinuxNet, EntriesAddNetworkManagerProfilesCutTo20Characters) {
  AddLink({"eth0", 2});
  // The fake answers two questions: whether the service is running, and which profiles exist. The
  // octal bytes are the UTF-8 form of é, and the colon arrives with a backslash before it, as
  // nmcli escapes it in terse output.
  AddTool("nmcli",
          "case \"$*\" in\n"
          "  *general*) echo running ;;\n"
          "  *connection*) printf 'Wired connection 1\\nA profile name longer than twenty\\neth0\\n"
          "Caf\\303\\251 Wi\\\\:Fi\\n' ;;\n"
          "esac");
  Start();
  // Interfaces come first, then profiles in the order given. The eth0 profile shares its name with
  // the interface and is listed once. "A profile name longer than twenty" is cut after its 20th
  // character, which leaves "A profile name longe".
  EXPECT_EQ(Entries(), (std::vector<std::u16string>{u"eth0", u"Wired connection 1",
                                                    u"A profile name longe", u"Caf\u00e9 Wi:Fi"}));
}

TEST_F(LinuxNet, BadInterfaceNamesAndUnreadableLinksAreSkipped) {
  // Only eth0 is valid. The others hold a blank, a colon, 16 characters (Linux allows 15 plus the
  // terminator), a control character, an index with a trailing letter, and flags without the 0x
  // prefix. All are otherwise up, so nothing else would hide them.
  AddLink({"eth0", 2});
  AddLink({"has blank", 3});
  AddLink({"x:y", 4});
  AddLink({"sixteen-chars-xx", 5});
  AddLink({std::string("ctl\x01"), 6});
  AddLink({"badindex", 7});
  Set("badindex", "ifindex", "7x\n");
  AddLink({"badflags", 8});
  Set("badflags", "flags", "1003\n");
  Start();
  EXPECT_EQ(Entries(), (std::vector<std::u16string>{u"eth0"}));
  // The skipped links must be missing from the connections too, not just from the entry list.
  EXPECT_EQ(Connections().size(), 1u);
}

TEST_F(LinuxNet, EmptyMachineHasNoEntries) {
  Start();
  // The count starts at 5 so that the 0 expected at the end has to be written by the call.
  DWORD cb = 0, count = 5;
  EXPECT_EQ(RasEnumEntries(nullptr, nullptr, nullptr, &cb, &count), DWORD(ERROR_BUFFER_TOO_SMALL));
  // With no entries the size asked for is still one record, so a caller that allocates what it is
  // told has room for the dwSize field.
  EXPECT_EQ(cb, DWORD(sizeof(RASENTRYNAME)));
  RASENTRYNAME entry = {};
  entry.dwSize = sizeof entry;
  EXPECT_EQ(RasEnumEntries(nullptr, nullptr, &entry, &cb, &count), 0u);
  EXPECT_EQ(count, 0u);
}

// ---- connections and states ----

TEST_F(LinuxNet, ConnectionStatesFollowTheKernel) {
  // With the up bit set, operstate decides: "up" and "unknown" are connected, "down" and
  // "lowerlayerdown" are still at the device, "dormant" is authenticating even though it has a
  // carrier. Without the up bit the link is not listed at all, and the last case's state is not
  // compared.
  struct { Link link; bool listed; DWORD state; } cases[] = {
      {{"up0", 2, "0x1003", "up"}, true, RASCS_Connected},
      {{"tun0", 3, "0x10d1", "unknown", "1"}, true, RASCS_Connected},
      {{"nocarrier0", 4, "0x1003", "down", "0"}, true, RASCS_ConnectDevice},
      {{"lower0", 5, "0x1003", "lowerlayerdown", "0"}, true, RASCS_ConnectDevice},
      {{"dormant0", 6, "0x1003", "dormant", "1"}, true, RASCS_Authenticate},
      {{"admindown0", 7, "0x1002", "down", "0"}, false, 0},
  };
  for (const auto& c : cases) AddLink(c.link);
  Start();
  std::vector<Conn> conns = Connections();
  for (const auto& c : cases) {
    // Copying char by char is enough because these names are plain ASCII.
    std::u16string name(c.link.name.begin(), c.link.name.end());
    HRASCONN h = 0;
    for (const Conn& conn : conns)
      if (conn.name == name) h = conn.handle;
    EXPECT_EQ(h != 0, c.listed) << c.link.name;
    if (h != 0) {
      EXPECT_EQ(State(h), c.state) << c.link.name;
    }
  }
}

TEST_F(LinuxNet, ManyLinksUpListTwentyWithTheWatchedEntryAlwaysAmongThem) {
  // A host with containers: 30 veths up; the watched one sorts last by name.
  for (uint32_t i = 0; i < 30; ++i) AddLink({"veth" + std::to_string(10 + i), 10 + i});
  std::u16string watched = u"veth39";
  // Captures by reference, so changing `watched` in the loop below changes the target of the
  // backend that is already running.
  options_.connectTarget = [&] { return watched; };
  Start();
  for (std::u16string w : {u"veth39", u"veth10", u"veth25"}) {
    watched = w;
    // Starts at a failure value, so the 0 checked below must come from the call.
    DWORD result = 1;
    std::vector<Conn> conns = Connections(&result);
    ASSERT_EQ(result, 0u);
    // The list is cut to 20 without an error, and the watched link takes one of those places. The
    // three names cover the end, the start and the middle of the name order.
    EXPECT_EQ(conns.size(), 20u);
    bool found = false;
    for (const Conn& c : conns) found = found || c.name == w;
    EXPECT_TRUE(found);
    RAS_STATS st;
    EXPECT_EQ(Stats(HandleOf(w), &st), 0u);
  }
}

// With a count of its changes, the watched entry is asked only when that
// count moved; without one, at every listing.
TEST_F(LinuxNet, WatchedEntryIsAskedOnlyWhenItMayHaveChanged) {
  AddLink({"eth0", 2});
  AddLink({"wwan0", 3});
  for (bool counted : {true, false}) {
    SCOPED_TRACE(counted ? "with a count of changes" : "without one");
    std::u16string watched = u"wwan0";
    int asked = 0;
    std::atomic<uint64_t> changes{1};
    options_.connectTarget = [&] { ++asked; return watched; };
    options_.connectTargetChanges = nullptr;
    if (counted) options_.connectTargetChanges = [&] { return changes.load(); };
    Start();
    struct Step {
      const char* what;
      std::u16string value;  // the target from this step on
      bool moved;            // the count moves
      int askedCounted;      // listings that ask, with a count
    } kSteps[] = {
        {"the first listing", u"wwan0", false, 1},
        {"listings with nothing changed", u"wwan0", false, 0},
        {"a change", u"eth0", true, 1},
        {"a change not counted (never so made)", u"wwan0", false, 0},
    };
    for (const Step& step : kSteps) {
      watched = step.value;
      if (step.moved) ++changes;
      int before = asked;
      Connections();
      Connections();
      EXPECT_EQ(asked - before, counted ? step.askedCounted : 2) << step.what;
    }
    ce::net::Install(nullptr);
    backend_.reset();
  }
}

TEST_F(LinuxNet, ListThatDoesNotFitAnswersBufferTooSmallWithTheBytesNeeded) {
  for (uint32_t i = 0; i < 5; ++i) AddLink({"veth" + std::to_string(i), 10 + i});
  Start();
  RASCONN conns[2] = {};
  conns[0].dwSize = sizeof(RASCONN);
  DWORD cb = sizeof conns, count = 0;
  // Unlike a list over the limit of 20, five links offered to a two-record buffer are an error.
  // The needed size and the count come back, and no record is filled.
  EXPECT_EQ(RasEnumConnections(conns, &cb, &count), static_cast<DWORD>(ERROR_BUFFER_TOO_SMALL));
  EXPECT_EQ(cb, 5 * sizeof(RASCONN));
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(conns[0].hrasconn, 0u);
}

TEST_F(LinuxNet, HandlesAreStablePerInstanceAndARecreatedLinkGetsANewOne) {
  AddLink({"ppp0", 5});
  Start();
  HRASCONN first = HandleOf(u"ppp0");
  ASSERT_NE(first, 0u);
  EXPECT_EQ(HandleOf(u"ppp0"), first);
  // A new ifindex under the old name is how a deleted and re-created interface looks in sysfs.
  Set("ppp0", "ifindex", "9\n");
  HRASCONN second = HandleOf(u"ppp0");
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first);
  // The old handle does not pass over to the new link: it reads as disconnected and has no
  // statistics, while a number that was never issued makes the status call fail.
  EXPECT_EQ(State(first), static_cast<DWORD>(RASCS_Disconnected));
  RAS_STATS st;
  EXPECT_EQ(Stats(first, &st), kRejected);
  EXPECT_EQ(State(second), static_cast<DWORD>(RASCS_Connected));
  EXPECT_EQ(State(0x7777), static_cast<DWORD>(0xFFFFFFFFu));  // never issued
}

// ---- statistics ----

TEST_F(LinuxNet, StatisticsCountFromTheFirstSightOfTheLinkUp) {
  AddLink({"eth0", 2, "0x1003", "up", "1", "100", 5'000'000'000ull, 7'000'000'000ull});
  Start();
  HRASCONN h = HandleOf(u"eth0");  // first sight: baseline
  clock_ += 2500;
  // The counters already stand above 32 bits, so the growth must be taken in 64 bits:
  // 5,000,100,000 - 5,000,000,000 = 100,000 received and 2,000 sent. The speed file holds Mbit/s,
  // so 100 becomes 100,000,000 bits per second.
  SetCounters("eth0", 5'000'100'000ull, 7'000'002'000ull);
  RAS_STATS st;
  ASSERT_EQ(Stats(h, &st), 0u);
  EXPECT_EQ(st.dwBytesRcved, 100'000u);
  EXPECT_EQ(st.dwBytesXmited, 2'000u);
  EXPECT_EQ(st.dwBps, 100'000'000u);
  EXPECT_EQ(st.dwConnectDuration, 2500u);
  EXPECT_EQ(st.dwSize, sizeof(RAS_STATS));
}

TEST_F(LinuxNet, UnknownSpeedIsZero) {
  struct { const char* speed; } cases[] = {{"-1\n"}, {"0\n"}, {"garbage\n"}, {""}};
  for (const auto& c : cases) {
    AddLink({"eth0", 2});
    Set("eth0", "speed", c.speed);
    // A new backend for each case, so no speed read earlier can carry over.
    Start();
    RAS_STATS st;
    ASSERT_EQ(Stats(HandleOf(u"eth0"), &st), 0u);
    EXPECT_EQ(st.dwBps, 0u) << c.speed;
  }
  // A missing speed file must read like an unknown speed and not fail the whole call.
  fs::remove(Net("eth0") / "speed");
  Start();
  RAS_STATS st;
  ASSERT_EQ(Stats(HandleOf(u"eth0"), &st), 0u);
  EXPECT_EQ(st.dwBps, 0u);
}

TEST_F(LinuxNet, CounterDropStartsANewBaselineInsteadOfAJump) {
  AddLink({"eth0", 2, "0x1003", "up", "1", "-1", 3'000'000'000ull, 1000});
  Start();
  HRASCONN h = HandleOf(u"eth0");
  clock_ += 1000;
  SetCounters("eth0", 3'000'050'000ull, 1500);
  RAS_STATS st;
  // This look books the first 50,000 and 500 bytes. Without it the backend would know only the
  // starting counters when the reset comes.
  Stats(h, &st);
  clock_ += 1000;
  // Both counters are now lower than before, so nothing is added and 10 and 20 become the new
  // baseline. The next look adds 1010 - 10 = 1,000 and 120 - 20 = 100, giving 51,000 and 600.
  SetCounters("eth0", 10, 20);  // driver reset
  ASSERT_EQ(Stats(h, &st), 0u);
  EXPECT_EQ(st.dwBytesRcved, 50'000u);
  EXPECT_EQ(st.dwBytesXmited, 500u);
  clock_ += 1000;
  SetCounters("eth0", 1010, 120);
  ASSERT_EQ(Stats(h, &st), 0u);
  EXPECT_EQ(st.dwBytesRcved, 51'000u);
  EXPECT_EQ(st.dwBytesXmited, 600u);
}

TEST_F(LinuxNet, RecreatedInterfaceKeepsItsTotalsWithANewBaseline) {
  AddLink({"ppp0", 5, "0x10d1", "unknown", "1", "-1", 1000, 1000});
  Start();
  HandleOf(u"ppp0");
  clock_ += 1000;
  SetCounters("ppp0", 4000, 2000);
  // Called for its side effect: it books 3,000 received and 1,000 sent on the first instance.
  Connections();
  // Re-dialled between two looks: new ifindex, counters from another world.
  Set("ppp0", "ifindex", "6\n");
  SetCounters("ppp0", 90'000'000'000ull, 10);
  clock_ += 1000;
  // The first look at the new instance only sets its baseline, so the 90 GB on its counter is not
  // taken as traffic. The later growth of 500 and 50 joins the earlier totals: 3,500 and 1,050.
  // The duration runs on as well, since no look found the link missing.
  HRASCONN h = HandleOf(u"ppp0");
  clock_ += 1000;
  SetCounters("ppp0", 90'000'000'500ull, 60);
  RAS_STATS st;
  ASSERT_EQ(Stats(h, &st), 0u);
  EXPECT_EQ(st.dwBytesRcved, 3500u);
  EXPECT_EQ(st.dwBytesXmited, 1050u);
  EXPECT_EQ(st.dwConnectDuration, 3000u);
}

TEST_F(LinuxNet, JumpBeyondWhatAnyLinkCanCarryIsNotCounted) {
  AddLink({"eth0", 2, "0x1003", "up", "1", "10", 0, 0});  // nominally 10 Mbit/s
  Start();
  HRASCONN h = HandleOf(u"eth0");
  clock_ += 1000;
  SetCounters("eth0", 10'000'000'000'000'000ull, 1000);  // 10 PB in one second
  RAS_STATS st;
  ASSERT_EQ(Stats(h, &st), 0u);
  // Each direction is judged alone: the impossible receive jump is dropped while the 1,000 bytes
  // sent still count. The jumped value becomes the new baseline, which is why the next look adds
  // just 400,000.
  EXPECT_EQ(st.dwBytesRcved, 0u);
  EXPECT_EQ(st.dwBytesXmited, 1000u);
  clock_ += 1000;
  SetCounters("eth0", 10'000'000'000'400'000ull, 2000);
  ASSERT_EQ(Stats(h, &st), 0u);
  EXPECT_EQ(st.dwBytesRcved, 400'000u);
}

TEST_F(LinuxNet, FastLinksAndPollsFarApartAreCountedInFullIn64Bits) {
  // A "10 Mbit/s" link carrying 8.2 GB/s, then 5.76 GB between polls 6 s
  // apart: the 64-bit answer holds all of it, the record its low words.
  AddLink({"veth0", 2, "0x1003", "up", "1", "10", 1000, 1000});
  Start();
  HRASCONN h = HandleOf(u"veth0");
  // The first poll is far above the link's nominal 10 Mbit/s and must still count in full, so the
  // sanity limit cannot be the speed the link reports.
  struct { uint64_t ms, rx, tx; } polls[] = {
      {1000, 1000 + 8'200'000'000ull, 1000 + 4'100'000'000ull},
      {6000, 1000 + 13'960'000'000ull, 1000 + 9'860'000'000ull},
  };
  for (const auto& p : polls) {
    clock_ += p.ms;
    SetCounters("veth0", p.rx, p.tx);
    RAS_STATS st;
    ASSERT_EQ(Stats(h, &st), 0u);
    uint64_t received = 0, sent = 0;
    ASSERT_EQ(RasGetLinkTotals64(h, &received, &sent), 0u);
    EXPECT_EQ(received, p.rx - 1000);
    EXPECT_EQ(sent, p.tx - 1000);
    // The record keeps the low 32 bits: 8,200,000,000 becomes 3,905,032,704, which is
    // 4,294,967,296 less.
    EXPECT_EQ(st.dwBytesRcved, static_cast<DWORD>(received));
    EXPECT_EQ(st.dwBytesXmited, static_cast<DWORD>(sent));
  }
  uint64_t received = 0, sent = 0;
  EXPECT_EQ(RasGetLinkTotals64(0x7777, &received, &sent), kRejected);
  EXPECT_EQ(RasGetLinkTotals64(h, nullptr, &sent), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(LinuxNet, LinkDownAtTheLastLookCountsFromThoseCountersWhenItComesUp) {
  // Taken up and carrying traffic between two looks far apart: the bytes
  // since it came up are the counters' growth since the look that saw it down.
  AddLink({"wwan0", 4, "0x1002", "down", "0", "-1", 70'000, 9'000});
  Start();
  // The link is not listed, but this look still has to note its counters, 70,000 and 9,000. They
  // are the baseline once it is up: 5,312,880 - 70,000 = 5,242,880.
  EXPECT_TRUE(Connections().empty());
  Set("wwan0", "flags", "0x1003\n");
  Set("wwan0", "operstate", "up\n");
  SetCounters("wwan0", 5'312'880, 1'057'576);
  clock_ += 32'000;
  HRASCONN h = HandleOf(u"wwan0");
  RAS_STATS st;
  ASSERT_EQ(Stats(h, &st), 0u);
  EXPECT_EQ(st.dwBytesRcved, 5'242'880u);
  EXPECT_EQ(st.dwBytesXmited, 1'048'576u);
  // A new instance under that name counts from its own first look.
  fs::remove_all(Net("wwan0"));
  // Here a look does find the interface missing, so the link that comes next starts a count of its
  // own: 150 - 100 = 50.
  EXPECT_TRUE(Connections().empty());
  AddLink({"wwan0", 8, "0x1003", "up", "1", "-1", 100, 100});
  h = HandleOf(u"wwan0");
  SetCounters("wwan0", 150, 120);
  ASSERT_EQ(Stats(h, &st), 0u);
  EXPECT_EQ(st.dwBytesRcved, 50u);
}

TEST_F(LinuxNet, InstancesOfVanishedInterfacesAreForgotten) {
  // 10,000 create/delete cycles: each re-creates ctr0 under a new ifindex,
  // every 50th deletes it for good and brings up a link of a new name.
  AddLink({"eth0", 2});
  Start();
  size_t settled = 0;
  HRASCONN last = 0;
  std::string name = "ctr0";
  AddLink({name, 100});
  for (uint32_t i = 0; i < 10'000; ++i) {
    if (i % 50 == 49) {
      fs::remove_all(Net(name));
      // Only eth0 is left. The look also lets the backend notice that the old name is gone for
      // good.
      EXPECT_EQ(Connections().size(), 1u);
      name = "ctr" + std::to_string(i);
      // Both branches take 101 + i, so an ifindex is never used twice and each cycle is a new
      // instance.
      AddLink({name, 101 + i});
    } else {
      Set(name, "ifindex", std::to_string(101 + i) + "\n");
    }
    last = HandleOf(std::u16string(name.begin(), name.end()));
    ASSERT_NE(last, 0u);
    RAS_STATS st;
    ASSERT_EQ(Stats(last, &st), 0u);
    // Sampled after the deletions at i = 49 and 99, when the number of remembered instances should
    // have levelled off. The number after all 10,000 cycles must equal it, so any growth per cycle
    // or per name shows.
    if (i == 100) settled = ce::net::RememberedLinuxInstances(backend_);
  }
  EXPECT_EQ(ce::net::RememberedLinuxInstances(backend_), settled);
  // A handle of a vanished instance still answers "disconnected" for a while.
  fs::remove_all(Net(name));
  Connections();
  EXPECT_EQ(State(last), static_cast<DWORD>(RASCS_Disconnected));
  RAS_STATS st;
  EXPECT_EQ(Stats(last, &st), kRejected);
  // Hanging up a link that is already gone succeeds because the wanted result is reached; a handle
  // that was never issued is an error.
  EXPECT_EQ(RasHangUp(last), 0u);  // gone already
  EXPECT_EQ(RasHangUp(0x7777), static_cast<DWORD>(ERROR_INVALID_PORT_HANDLE));  // never issued
}

TEST_F(LinuxNet, RecordFieldsWrapAt32BitsWhileTheTotalsDoNot) {
  AddLink({"eth0", 2, "0x1003", "up", "1", "10000", 0, 0});
  Start();
  HRASCONN h = HandleOf(u"eth0");
  uint64_t rx = 0;
  for (int i = 0; i < 5; ++i) {  // 5 x 1 GB, one second apart at 10 Gbit/s
    clock_ += 1000;
    rx += 1'000'000'000ull;
    SetCounters("eth0", rx, 0);
    Connections();
  }
  RAS_STATS st;
  ASSERT_EQ(Stats(h, &st), 0u);
  EXPECT_EQ(st.dwBytesRcved, static_cast<DWORD>(5'000'000'000ull));
  uint64_t received = 0, sent = 0;
  ASSERT_EQ(RasGetLinkTotals64(h, &received, &sent), 0u);
  EXPECT_EQ(received, 5'000'000'000ull);
  EXPECT_EQ(sent, 0u);
}

TEST_F(LinuxNet, VanishedOrUnknownConnectionsAreInvalidArguments) {
  AddLink({"usb0", 4});
  Start();
  HRASCONN h = HandleOf(u"usb0");
  RAS_STATS st;
  EXPECT_EQ(Stats(h, &st), 0u);
  fs::remove_all(Net("usb0"));
  // No enumeration comes between the removal and this call, so the statistics call has to notice
  // the loss itself.
  EXPECT_EQ(Stats(h, &st), kRejected);
  EXPECT_EQ(State(h), static_cast<DWORD>(RASCS_Disconnected));
  EXPECT_EQ(Stats(0, &st), kRejected);
  EXPECT_EQ(Stats(12345, &st), kRejected);
  EXPECT_TRUE(Connections().empty());
}

TEST_F(LinuxNet, LinkTakenDownEndsTheCountAndAFreshSessionStartsAtZero) {
  AddLink({"eth0", 2, "0x1003", "up", "1", "-1", 100, 100});
  Start();
  HRASCONN h = HandleOf(u"eth0");
  clock_ += 1000;
  SetCounters("eth0", 600, 100);
  Connections();
  Set("eth0", "flags", "0x1002\n");
  Set("eth0", "operstate", "down\n");
  // This look shows the backend the link down and ends the session. The interface still exists,
  // but its statistics are refused until it is up again.
  EXPECT_TRUE(Connections().empty());
  RAS_STATS st;
  EXPECT_EQ(Stats(h, &st), kRejected);
  Set("eth0", "flags", "0x1003\n");
  Set("eth0", "operstate", "up\n");
  // The handle survives because the ifindex did not change, but the count restarts here with 600
  // as the baseline. The 500 bytes of the earlier session are not carried over, so 700 on the
  // counter gives 100.
  EXPECT_EQ(HandleOf(u"eth0"), h);  // same instance, same handle
  clock_ += 1000;
  SetCounters("eth0", 700, 100);
  ASSERT_EQ(Stats(h, &st), 0u);
  EXPECT_EQ(st.dwBytesRcved, 100u);
  EXPECT_EQ(st.dwConnectDuration, 1000u);
}

TEST_F(LinuxNet, MalformedCountersAreAnErrorThatKeepsTheLastGoodFigures) {
  // Trailing letters, an empty file, a lone newline, a minus sign, a value beyond 64 bits, a
  // leading blank and hexadecimal. Each must be refused whole and not read up to the first bad
  // character.
  const char* bad[] = {"12abc\n", "", "\n", "-5\n", "99999999999999999999999\n", " 7\n", "0x10\n"};
  AddLink({"eth0", 2, "0x1003", "up", "1", "-1", 1000, 1000});
  Start();
  HRASCONN h = HandleOf(u"eth0");
  clock_ += 1000;
  SetCounters("eth0", 3000, 1500);
  RAS_STATS st;
  ASSERT_EQ(Stats(h, &st), 0u);
  for (const char* text : bad) {
    Set("eth0", "statistics/rx_bytes", text);
    clock_ += 1000;
    EXPECT_EQ(Stats(h, &st), static_cast<DWORD>(ERROR_READ_FAULT)) << text;
    // Stats() cleared the record, so the failing call itself must have filled in the last good
    // figures.
    EXPECT_EQ(st.dwBytesRcved, 2000u) << text;
    EXPECT_EQ(st.dwBytesXmited, 500u) << text;
  }
  SetCounters("eth0", 3500, 1500);  // readable again: counting goes on
  ASSERT_EQ(Stats(h, &st), 0u);
  // The bad readings did not move the baseline: 3,500 - 1,000 = 2,500.
  EXPECT_EQ(st.dwBytesRcved, 2500u);
}

// ---- hang-up ----

TEST_F(LinuxNet, HangUpWithoutNetworkManagerTakesTheLinkDownWithIp) {
  AddLink({"eth0", 2});
  AddTool("ip", "exit 0");
  options_.useNetworkManager = false;
  Start();
  // The fake ip changes nothing in the tree, so success here is judged by the tool's exit status
  // and not by the link going down.
  EXPECT_EQ(RasHangUp(HandleOf(u"eth0")), 0u);
  EXPECT_EQ(Calls(), "ip link set dev eth0 down\n");
  EXPECT_EQ(RasHangUp(999), static_cast<DWORD>(ERROR_INVALID_PORT_HANDLE));
}

TEST_F(LinuxNet, HangUpAsksNetworkManagerFirstAndFallsBackToIp) {
  AddLink({"eth0", 2});
  // Claims to be running but fails any other request, which is what forces the fallback to ip.
  AddTool("nmcli", "case \"$*\" in *general*) echo running ;; *) exit 10 ;; esac");
  AddTool("ip", "exit 0");
  Start();
  EXPECT_EQ(RasHangUp(HandleOf(u"eth0")), 0u);
  // The order matters: first the running check, then the disconnect, and ip only after that has
  // failed.
  EXPECT_EQ(Calls(),
            "nmcli -t -f RUNNING general\nnmcli device disconnect eth0\nip link set dev eth0 down\n");
}

TEST_F(LinuxNet, HangUpWithoutPrivilegeFailsWithAClearMessage) {
  AddLink({"eth0", 2});
  AddTool("ip", "echo 'RTNETLINK answers: Operation not permitted' >&2; exit 2");
  options_.useNetworkManager = false;
  Start();
  // gtest allows one stderr capture at a time, so each one has to be ended with GetCapturedStderr
  // before the next begins.
  testing::internal::CaptureStderr();
  DWORD r = RasHangUp(HandleOf(u"eth0"));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(r, 0u);
  EXPECT_NE(err.find("cannot hang up eth0"), std::string::npos) << err;
  EXPECT_NE(err.find("Operation not permitted"), std::string::npos) << err;
  // The message carries both the tool's own error text and the name of the privilege that would
  // help.
  EXPECT_NE(err.find("CAP_NET_ADMIN"), std::string::npos) << err;
}

TEST_F(LinuxNet, HangUpWithoutAnyToolFails) {
  AddLink({"eth0", 2});
  // toolDirs holds only the test's folder, which has no ip here, so a real one on the host is not
  // picked up.
  options_.useNetworkManager = false;
  Start();
  testing::internal::CaptureStderr();
  EXPECT_NE(RasHangUp(HandleOf(u"eth0")), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ip not found"), std::string::npos);
}

TEST_F(LinuxNet, SlowHangUpAnswersAtOnceAndFinishesInTheBackground) {
  AddLink({"eth0", 2});
  AddTool("ip", "sleep 0.3; exit 0");
  options_.useNetworkManager = false;
  options_.hangUpWaitMs = 10;
  Start();
  // The tool sleeps 300 ms and the wait is 10 ms, so 0 here means that the command was started,
  // not that it has finished.
  EXPECT_EQ(RasHangUp(HandleOf(u"eth0")), 0u);
  // The fixture's reference goes first, so that uninstalling below drops the last one held here.
  backend_.reset();
  ce::net::Install(nullptr);  // waits for the running command
  EXPECT_EQ(Calls(), "ip link set dev eth0 down\n");
}

TEST_F(LinuxNet, NamesThatReadAsOptionsAreNeverHandedToATool) {
  AddLink({"-h", 2});
  AddTool("ip", "exit 0");
  options_.useNetworkManager = false;
  Start();
  testing::internal::CaptureStderr();
  EXPECT_NE(RasHangUp(HandleOf(u"-h")), 0u);
  testing::internal::GetCapturedStderr();
  // The name is refused before any tool runs; on a command line it would be read as an option and
  // not as a device.
  EXPECT_EQ(Calls(), "");
}

// ---- connection manager ----

namespace {

// The outcome goes out through `result` and nothing is asserted here, so tests that expect a
// failure can use it too.
GUID MapOrFail(HRESULT* result) {
  GUID g{};
  DWORD index = 0;
  *result = MapUrlToDestination(u"http://www.example.com/", &g, &index);
  return g;
}

CONNMGR_CONNECTIONINFO Request(const GUID& g) {
  CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof info;
  // This flag marks guidDestNet as filled in.
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
  info.guidDestNet = g;
  return info;
}

// Polls the request's status until it is no longer waiting (bounded).
DWORD SettledStatus(HANDLE h) {
  DWORD status = 0;
  // Gives up after about 10 seconds (1000 x 10 ms) and returns the waiting status, so a stuck
  // request fails the caller's comparison instead of hanging the run.
  for (int i = 0; i < 1000; ++i) {
    status = 0;
    if (GetConnectionStatus(h, &status) < 0) return 0xFFFFFFFFu;
    if ((status & CONNMGR_STATUS_WAITINGCONNECTION) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

}  // namespace

TEST_F(LinuxNet, ConnectBringsTheWatchedEntryUp) {
  AddLink({"wwan0", 4, "0x1002", "down", "0"});
  std::string sysNet = Net("wwan0").string();
  // The fake tool plays the kernel. The up bit is written last, so a look between the two writes
  // sees the link either still down or fully up. The carrier file stays at 0 and does not stop the
  // link from counting as connected.
  AddTool("ip", "echo up > '" + sysNet + "/operstate'; echo 0x1003 > '" + sysNet + "/flags'");
  options_.useNetworkManager = false;
  options_.connectTarget = [] { return std::u16string(u"wwan0"); };
  Start();
  HRESULT r;
  GUID g = MapOrFail(&r);
  ASSERT_EQ(r, S_OK);
  CONNMGR_CONNECTIONINFO info = Request(g);
  HANDLE h = 0;
  // S_OK says only that the request was accepted; how it ends is read from its status.
  ASSERT_EQ(EstablishConnection(&info, &h), S_OK);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(SettledStatus(h), static_cast<DWORD>(CONNMGR_STATUS_CONNECTED));
  EXPECT_EQ(Calls(), "ip link set dev wwan0 up\n");
  EXPECT_EQ(ReleaseConnection(h, 0), S_OK);
  // The first release ends the handle, so a second release and a status query on it must both
  // fail.
  EXPECT_LT(ReleaseConnection(h, 0), 0);
  DWORD status = 0;
  EXPECT_LT(GetConnectionStatus(h, &status), 0);
  EXPECT_LT(GetConnectionStatus(0, &status), 0);
}

TEST_F(LinuxNet, WithoutAWatchedEntryTheDefaultRouteIsTheDestination) {
  AddLink({"eth0", 2});
  // The all-zero destination and mask make this the default route, and it names eth0 as its
  // interface.
  WriteHostTree(root_ / "proc/net/route",
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
  Start();
  HRESULT r;
  GUID g = MapOrFail(&r);
  ASSERT_EQ(r, S_OK);
  CONNMGR_CONNECTIONINFO info = Request(g);
  HANDLE h = 0;
  ASSERT_EQ(EstablishConnection(&info, &h), S_OK);
  EXPECT_EQ(SettledStatus(h), static_cast<DWORD>(CONNMGR_STATUS_CONNECTED));
  EXPECT_EQ(Calls(), "");  // already up: nothing run
}

TEST_F(LinuxNet, NoDestinationOrAForeignIdentifierFails) {
  AddLink({"eth0", 2});
  options_.connectTarget = [] { return std::u16string(u"nothere0"); };
  Start();
  HRESULT r;
  MapOrFail(&r);
  EXPECT_EQ(r, E_FAIL);  // no such entry and no default route
  GUID foreign{0x1234, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  CONNMGR_CONNECTIONINFO info = Request(foreign);
  // Set to a non-zero value so that the 0 expected below must be written by the failing call.
  HANDLE h = 77;
  EXPECT_EQ(EstablishConnection(&info, &h), E_FAIL);
  EXPECT_EQ(h, 0u);
}

TEST_F(LinuxNet, AWatchedEntryThatDoesNotExistBringsUpNothingElse) {
  // The default route's interface is down: a request that fell back to it
  // would bring it up. The loopback exists, but is no entry: it is named so.
  const struct {
    const char16_t* watched;
    const char* told;
  } cases[] = {{u"wlan9", "cannot connect wlan9: no interface or connection profile of that name"},
               {u"lo", "cannot connect lo: it is the loopback interface, which is not metered"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    TearDown();
    SetUp();
    AddLink({"eth0", 2, "0x1002", "down", "0"});
    AddLink({"lo", 1, "0x9"});
    AddTool("ip", "exit 0");
    WriteHostTree(root_ / "proc/net/route",
                  "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                  "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
    options_.useNetworkManager = false;
    std::u16string watched = c.watched;
    options_.connectTarget = [watched] { return watched; };
    std::vector<std::string> told;
    options_.onFailure = [&](const std::string& m) { told.push_back(m); };
    Start();
    testing::internal::CaptureStderr();
    HRESULT r;
    MapOrFail(&r);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, E_FAIL);
    EXPECT_EQ(Calls(), "");
    EXPECT_NE(err.find(c.told), std::string::npos) << err;
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], err);
  }
}

TEST_F(LinuxNet, FailedConnectAndHangUpAreToldToTheHost) {
  AddLink({"wwan0", 4, "0x1002", "down", "0"});
  AddLink({"eth0", 2});
  AddTool("ip", "echo 'RTNETLINK answers: Operation not permitted' >&2; exit 2");
  options_.useNetworkManager = false;
  options_.connectTarget = [] { return std::u16string(u"wwan0"); };
  // The connect failure may be reported from another thread than the hang-up failure, so the list
  // is locked both where it is filled and where it is read.
  std::mutex mu;
  std::vector<std::string> told;
  options_.onFailure = [&](const std::string& m) {
    std::lock_guard lock(mu);
    told.push_back(m);
  };
  Start();
  HRESULT r;
  CONNMGR_CONNECTIONINFO info = Request(MapOrFail(&r));
  HANDLE h = 0;
  testing::internal::CaptureStderr();
  ASSERT_EQ(EstablishConnection(&info, &h), S_OK);
  // Waiting for the connect to settle before hanging up fixes the order: told[0] is the connect
  // and told[1] the hang-up.
  EXPECT_EQ(SettledStatus(h), static_cast<DWORD>(CONNMGR_STATUS_CONNECTIONFAILED));
  EXPECT_NE(RasHangUp(HandleOf(u"eth0")), 0u);
  std::string err = testing::internal::GetCapturedStderr();
  std::lock_guard lock(mu);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(told[0].find("cannot connect wwan0"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("Operation not permitted"), std::string::npos) << told[0];
  EXPECT_NE(told[1].find("cannot hang up eth0"), std::string::npos) << told[1];
  EXPECT_EQ(err, told[0] + told[1]);
  EXPECT_EQ(ReleaseConnection(h, 0), S_OK);
}

// No onFailure is set here, so the status and stderr are the only reports. The failed request
// still has to be released, and that succeeds.
TEST_F(LinuxNet, FailedConnectReportsConnectionFailed) {
  AddLink({"wwan0", 4, "0x1002", "down", "0"});
  AddTool("ip", "echo 'RTNETLINK answers: Operation not permitted' >&2; exit 2");
  options_.useNetworkManager = false;
  options_.connectTarget = [] { return std::u16string(u"wwan0"); };
  Start();
  HRESULT r;
  CONNMGR_CONNECTIONINFO info = Request(MapOrFail(&r));
  HANDLE h = 0;
  testing::internal::CaptureStderr();
  ASSERT_EQ(EstablishConnection(&info, &h), S_OK);
  EXPECT_EQ(SettledStatus(h), static_cast<DWORD>(CONNMGR_STATUS_CONNECTIONFAILED));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot connect wwan0"), std::string::npos);
  EXPECT_EQ(ReleaseConnection(h, 0), S_OK);
}

// ---- telephony ----

namespace {

// The signal reading as the item makes it; -1 when no cellular line answered.
int ReadRawSignal(DWORD* devices) {
  HLINEAPP app = 0;
  DWORD count = 0, version = 0x20000;
  LINEINITIALIZEEXPARAMS params{};
  params.dwTotalSize = sizeof params;
  params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
  // Returns -2 here, so a failed start is not mistaken for "no cellular line".
  if (lineInitializeEx(&app, 0, nullptr, u"ZOZAVedadi", &count, &version, &params) != 0) return -2;
  *devices = count;
  int level = -1;
  for (DWORD d = 0; d < count && level < 0; ++d) {
    DWORD api = 0, ext = 0;
    // The high word is the major version and the low word the minor, so this accepts 1.3 up to
    // 2.2.
    if (lineNegotiateAPIVersion(app, d, 0x10003, 0x20002, &api, nullptr) != 0) continue;
    if (lineNegotiateExtVersion(app, d, api, 0x10000, 0x10001, &ext) != 0) continue;
    // The texts follow the fixed part of the record in the same buffer, so it is larger than
    // LINEDEVCAPS. It is aligned because it is read through that type.
    alignas(8) BYTE buffer[1316] = {};
    auto* caps = reinterpret_cast<LINEDEVCAPS*>(buffer);
    caps->dwTotalSize = sizeof buffer;
    if (lineGetDevCaps(app, d, api, ext, caps) != 0) continue;
    std::u16string name(reinterpret_cast<const char16_t*>(buffer + caps->dwLineNameOffset));
    // The size is in bytes and includes the terminator: "Cellular Line" has 13 characters, so (13
    // + 1) * 2 = 28.
    EXPECT_EQ(caps->dwLineNameSize, (name.size() + 1) * 2);
    if (name != u"Cellular Line") continue;
    HLINE line = 0;
    if (lineOpen(app, d, &line, api, ext, 0, 6, 0x14, nullptr) != 0) continue;
    LINEDEVSTATUS st{};
    st.dwTotalSize = sizeof st;
    if (lineGetLineDevStatus(line, &st) == 0) level = static_cast<int>(st.dwSignalLevel);
  }
  // Each line that was opened stays open until here, where shutting down the application ends its
  // use of them together.
  EXPECT_EQ(lineShutdown(app), 0);
  return level;
}

}  // namespace

TEST_F(LinuxNet, WithoutModemManagerThereIsNoLine) {
  Start();
  // Starts at 9 so that the 0 below must come from lineInitializeEx.
  DWORD devices = 9;
  EXPECT_EQ(ReadRawSignal(&devices), -1);
  EXPECT_EQ(devices, 0u);
}

TEST_F(LinuxNet, ModemManagerSignalQualityIsTheCellularLineLevel) {
  AddTool("mmcli", "echo 'modem.generic.signal-quality.value : 75'");
  Start();
  DWORD devices = 0;
  int level = -1;
  // The first reading is taken in the background; later readings see it.
  for (int i = 0; i < 500 && level < 0; ++i) {
    level = ReadRawSignal(&devices);
    if (level < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(devices, 1u);
  // Percent is scaled to the 16-bit range in whole numbers: 75 * 65535 / 100 = 49151.
  EXPECT_EQ(level, 75 * 65535 / 100);
  EXPECT_EQ(Calls(), "mmcli -m any --output-keyvalue\n");  // fresh: not asked again
}

TEST_F(LinuxNet, ModemManagerWithoutAModemGivesNoLine) {
  AddTool("mmcli", "echo 'error: no modems were found' >&2; exit 1");
  Start();
  DWORD devices = 9;
  // The backend may not have heard from the tool yet, so this first answer only shows that no line
  // is invented in the meantime.
  EXPECT_EQ(ReadRawSignal(&devices), -1);
  // Waits until the log shows a call with -L, so the second reading is taken after the backend has
  // gone on to ask for that as well.
  for (int i = 0; i < 500 && Calls().find("-L") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadRawSignal(&devices), -1);
  EXPECT_EQ(devices, 0u);
}
