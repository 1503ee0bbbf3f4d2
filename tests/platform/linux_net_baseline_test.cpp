// The counting baseline kept across restarts, against fixture folders: what
// a restart takes up (same boot, same save, same link instance, counters
// not fallen) and what it refuses, the two generations a file keeps, and
// the strict reading of the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>

#include "ce/device.h"
#include "ce/net_linux.h"
#include "ce/ras.h"
#include "platform/net/linux_baseline.h"
#include "platform/net/services.h"
#include "support/device_fixture.h"

namespace fs = std::filesystem;
using namespace ce::linuxnet;

namespace {

// A link's line is the text "link %s %u %llu %llu %llu %llu %llu\n" makes,
// refused where it and a terminating NUL do not fit in the room left.
TEST(BaselineLinkLine, IsTheFormattersTextAndFitsOrIsRefused) {
  struct Case {
    const char* name;
    uint32_t ifindex;
    uint64_t rx, tx, rxCarry, txCarry, heldMs;
  } cases[] = {
      {"wwan0", 3, 0, 0, 0, 0, 0},
      {"nv0", UINT32_MAX, UINT64_MAX, 1, 1023, 999, 1767225600000},
      {"a-very-long-name0", 1, 18446744073709551615ULL, 9, 10, 100, 4294967296},
  };
  for (const Case& c : cases) {
    char want[256];
    int n = std::snprintf(want, sizeof want, "link %s %u %llu %llu %llu %llu %llu\n", c.name, c.ifindex,
                          (unsigned long long)c.rx, (unsigned long long)c.tx, (unsigned long long)c.rxCarry,
                          (unsigned long long)c.txCarry, (unsigned long long)c.heldMs);
    ASSERT_GT(n, 0);
    for (size_t before : {size_t(0), size_t(7)}) {
      for (size_t room : {before + size_t(n) + 1, before + size_t(n), before + size_t(n) - 1, before + 4}) {
        char buffer[300];
        std::memset(buffer, '#', sizeof buffer);
        size_t used = before;
        bool fits = AppendLink(buffer, room, &used, c.name, c.ifindex, c.rx, c.tx, c.rxCarry, c.txCarry, c.heldMs);
        EXPECT_EQ(fits, room > before + size_t(n)) << c.name << " room " << room;
        if (fits) {
          EXPECT_EQ(used, before + size_t(n));
          EXPECT_EQ(std::string(buffer + before, size_t(n)), std::string(want, size_t(n)));
        } else {
          EXPECT_EQ(used, before) << c.name << " room " << room;
        }
        EXPECT_EQ(buffer[room], '#') << "written past its room";
      }
    }
  }
}

class LinuxNetBaseline : public ::testing::Test {
 public:
  void SetUp() override {
    char templ[] = "/tmp/norvane-baseline-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    options_.sysfsRoot = (root_ / "sys").string();
    options_.procRoot = (root_ / "proc").string();
    options_.toolDirs = {};
    options_.clockMs = [this] { return clock_; };
    options_.baselineFile = (root_ / "baseline").string();
    options_.bootIdPath = (root_ / "boot_id").string();
    options_.savedUnitBytes = 1024;
    options_.savedUnitMs = 1000;
    WriteHostTree(root_ / "boot_id", "boot-one\n");
    Link("eth0", 2, 10'000, 20'000);
  }
  void TearDown() override {
    ce::net::Install(nullptr);
    fs::remove_all(root_);
  }
  void Link(const std::string& name, uint32_t ifindex, uint64_t rx, uint64_t tx) {
    fs::path dir = root_ / "sys/class/net" / name;
    WriteHostTree(dir / "ifindex", std::to_string(ifindex) + "\n");
    WriteHostTree(dir / "flags", "0x1003\n");
    WriteHostTree(dir / "operstate", "up\n");
    WriteHostTree(dir / "statistics/rx_bytes", std::to_string(rx) + "\n");
    WriteHostTree(dir / "statistics/tx_bytes", std::to_string(tx) + "\n");
  }
  // A new backend (a start of the host), taking up the save `tag` names.
  bool Start(const std::string& tag) {
    backend_ = ce::net::CreateLinuxServices(options_);
    ce::net::Install(backend_);
    return ce::net::RestoreLinuxBaseline(backend_, tag);
  }
  // The connection as the item takes it up: listed, and answered once to
  // start its session (the item keeps none of that answer's figures).
  HRASCONN Handle() {
    RASCONN conns[20] = {};
    conns[0].dwSize = sizeof(RASCONN);
    DWORD cb = sizeof conns, count = 0;
    EXPECT_EQ(RasEnumConnections(conns, &cb, &count), 0u);
    if (count == 0) return 0;
    RAS_STATS st{};
    st.dwSize = sizeof st;
    EXPECT_EQ(RasGetLinkStatistics(conns[0].hrasconn, 0, &st), 0u);
    return conns[0].hrasconn;
  }
  // Received and sent as the statistics answer them now.
  std::pair<uint64_t, uint64_t> Answer(HRASCONN h) {
    RAS_STATS st{};
    st.dwSize = sizeof st;
    EXPECT_EQ(RasGetLinkStatistics(h, 0, &st), 0u);
    uint64_t rx = 0, tx = 0;
    EXPECT_EQ(RasGetLinkTotals64(h, &rx, &tx), 0u);
    return {rx, tx};
  }

  fs::path root_;
  ce::net::LinuxOptions options_;
  uint64_t clock_ = 1000;
  std::shared_ptr<ce::net::Services> backend_;
};

}  // namespace

TEST_F(LinuxNetBaseline, RestartCountsOnFromTheSaveInPlaceWithThePartOfAKilobyteItDidNotHold) {
  // An empty tag names no save, so this is a first start with nothing to take up.
  Start("");
  HRASCONN h = Handle();
  Link("eth0", 2, 10'000 + 5'000, 20'000 + 2'100);
  EXPECT_EQ(Answer(h), std::make_pair(uint64_t{5'000}, uint64_t{2'100}));
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "save-1"));
  // Traffic after the save, then the host is killed and started again.
  Link("eth0", 2, 10'000 + 9'000, 20'000 + 2'600);
  ASSERT_TRUE(Start("save-1"));
  // Received: 5,000 counted is 4 * 1024 + 904, and the counter went from 15,000 to 19,000 after
  // the save, so 904 + 4,000 = 4,904. Sent: 2,100 is 2 * 1024 + 52, and 500 more makes 552.
  h = Handle();
  // The save held 4 kB and 2 kB: the rest of those kilobytes and all since.
  EXPECT_EQ(Answer(h), std::make_pair(uint64_t{5'000 % 1024 + 4'000}, uint64_t{2'100 % 1024 + 500}));
}

// The session's time after a restart: (held ms at the save, ms between the
// save and the restart's first look) -> the first answer's duration.
TEST_F(LinuxNetBaseline, RestartCarriesTheSessionsTimeFromTheSave) {
  struct Case {
    const char* what;
    uint64_t session;    // ms of the session at its save
    bool oldFile;        // the file of a build that kept no time
    uint64_t clockBack;  // the restart's clock behind the save's (another clock)
    DWORD duration;      // ms the restart's first answer gives
  } cases[] = {
      {"killed 7 s after the save", 30'000, false, 0, 7'000},
      {"the part of a second the save did not hold", 30'600, false, 0, 7'600},
      {"a file without the time", 30'000, true, 0, 0},
      {"a save from the future", 30'000, false, 20'000, 0},
  };
  for (const Case& c : cases) {
    clock_ = 1000;
    fs::remove(root_ / "baseline");
    Link("eth0", 2, 10'000, 20'000);
    Start("");
    HRASCONN h = Handle();
    clock_ += c.session;  // a session, answered and saved
    Link("eth0", 2, 15'000, 22'000);
    Answer(h);
    ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "s")) << c.what;
    if (c.oldFile) {
      std::string text = ReadHostFile(root_ / "baseline");
      size_t at = text.find("link eth0 2 ");
      ASSERT_NE(at, std::string::npos) << text;
      size_t end = text.find('\n', at);
      size_t last = text.rfind(' ', end);
      text.erase(last, end - last);  // the older line: six numbers
      WriteHostTree(root_ / "baseline", text);
    }
    clock_ += 7'000;  // killed, and started again
    clock_ -= c.clockBack;
    Link("eth0", 2, 16'000, 22'500);
    ASSERT_TRUE(Start("s")) << c.what;
    RASCONN conns[20] = {};
    conns[0].dwSize = sizeof(RASCONN);
    DWORD cb = sizeof conns, count = 0;
    ASSERT_EQ(RasEnumConnections(conns, &cb, &count), 0u);
    ASSERT_EQ(count, 1u);
    RAS_STATS st{};
    st.dwSize = sizeof st;
    ASSERT_EQ(RasGetLinkStatistics(conns[0].hrasconn, 0, &st), 0u);
    EXPECT_EQ(st.dwConnectDuration, c.duration) << c.what;
    EXPECT_EQ(st.dwBytesRcved, 1'000u + 5'000 % 1024) << c.what;  // the bytes are carried either way
  }
}

TEST_F(LinuxNetBaseline, EitherOfTheLastTwoSavesIsTakenUpAccordingToTheOneInPlace) {
  Start("");
  HRASCONN h = Handle();
  // The counter rises by 2,048 before each save, two whole units, so no remainder is carried and
  // the answers below are plain differences.
  Link("eth0", 2, 12'048, 20'000);
  Answer(h);
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "save-1"));
  Link("eth0", 2, 14'096, 20'000);
  Answer(h);
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "save-2"));  // killed before save-2 landed...
  Link("eth0", 2, 15'000, 20'000);
  ASSERT_TRUE(Start("save-1"));                                 // ...so save-1 is in place
  // Counted on from save-1: 2,952 bytes.
  EXPECT_EQ(Answer(Handle()).first, 15'000u - 12'048u);
  // Taking up save-1 must leave both generations in the file, because this start reads save-2 from
  // it. The answer is then 904 bytes.
  ASSERT_TRUE(Start("save-2"));
  EXPECT_EQ(Answer(Handle()).first, 15'000u - 14'096u);
  EXPECT_FALSE(Start("save-0"));  // a save neither generation goes with: counting from the first look
  EXPECT_EQ(Answer(Handle()).first, 0u);
}

// Each case saves 1,000 counted bytes, less than one unit, so all of them are carried. A link
// taken up wrongly would therefore answer at least 1,000 even where its counter has not moved.
TEST_F(LinuxNetBaseline, AnotherBootAnotherInstanceOrFallenCountersAreNotTakenUp) {
  struct Case {
    const char* what;
    std::function<void(LinuxNetBaseline*)> change;
    bool restored;
  } cases[] = {
      {"same boot, same instance", [](LinuxNetBaseline*) {}, true},
      {"another boot", [](LinuxNetBaseline* t) { WriteHostTree(t->root_ / "boot_id", "boot-two\n"); }, false},
      {"re-created interface", [](LinuxNetBaseline* t) { t->Link("eth0", 7, 30'000, 30'000); }, false},
      {"counters fell", [](LinuxNetBaseline* t) { t->Link("eth0", 2, 100, 30'000); }, false},
      {"no boot identity", [](LinuxNetBaseline* t) { fs::remove(t->root_ / "boot_id"); }, false},
  };
  for (const Case& c : cases) {
    // The boot identity and the counters are put back each time, because the case before may have
    // changed or removed them.
    WriteHostTree(root_ / "boot_id", "boot-one\n");
    Link("eth0", 2, 10'000, 20'000);
    Start("");
    HRASCONN h = Handle();
    Link("eth0", 2, 11'000, 20'000);
    Answer(h);
    ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "s")) << c.what;
    // Only the accepted case gets traffic here: 1,000 carried plus 19,000 since the save. The
    // others must answer 0 received bytes.
    if (c.restored) Link("eth0", 2, 30'000, 30'000);
    // Runs between the save and the restart, as something that happened while the host was down.
    // In "counters fell" only the received counter drops, and that alone must refuse the link.
    c.change(this);
    Start("s");
    std::pair<uint64_t, uint64_t> a = Answer(Handle());
    EXPECT_EQ(a.first != 0, c.restored) << c.what;
  }
}

TEST_F(LinuxNetBaseline, FilesThatAreNotWholeAndOfThisBootFindNothing) {
  const std::string good =
      "norvane-baseline 1\nboot b1\nsave t2\nlink eth0 2 100 200 3 4\nlink wlan0 3 5 6 0 0\nsave t1\n"
      "link eth0 2 50 60 0 0\nend\n";
  std::vector<SavedLink> links;
  std::string generation;
  ASSERT_TRUE(FindGeneration(good, "b1", "t2", &links, &generation));
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].name, "eth0");
  EXPECT_EQ(links[0].rx, 100u);
  EXPECT_EQ(links[0].txCarry, 4u);
  EXPECT_EQ(generation, "save t2\nlink eth0 2 100 200 3 4\nlink wlan0 3 5 6 0 0\n");
  ASSERT_TRUE(FindGeneration(good, "b1", "t1", &links, &generation));
  EXPECT_EQ(generation, "save t1\nlink eth0 2 50 60 0 0\n");
  ASSERT_TRUE(FindGeneration(good + "\n\n\n", "b1", "t1", &links, &generation));  // padded in place
  EXPECT_EQ(generation, "save t1\nlink eth0 2 50 60 0 0\n");
  struct { const char* what; std::string file; std::string boot, tag; } bad[] = {
      {"other boot", good, "b2", "t2"},
      {"no such save", good, "b1", "t3"},
      {"empty tag", good, "b1", ""},
      {"torn", good.substr(0, good.size() - 4), "b1", "t2"},
      {"after the end", good + "x", "b1", "t2"},
      {"after the padding", good + "\n\nx\n", "b1", "t2"},
      {"other format", "norvane-baseline 2\nboot b1\nsave t2\nend\n", "b1", "t2"},
      {"bad name", "norvane-baseline 1\nboot b1\nsave t2\nlink e/h 2 1 1 0 0\nend\n", "b1", "t2"},
      {"ifindex 0", "norvane-baseline 1\nboot b1\nsave t2\nlink eth0 0 1 1 0 0\nend\n", "b1", "t2"},
      {"sign", "norvane-baseline 1\nboot b1\nsave t2\nlink eth0 2 -1 1 0 0\nend\n", "b1", "t2"},
      {"too few", "norvane-baseline 1\nboot b1\nsave t2\nlink eth0 2 1 1 0\nend\n", "b1", "t2"},
      {"too many", "norvane-baseline 1\nboot b1\nsave t2\nlink eth0 2 1 1 0 0 0 0\nend\n", "b1", "t2"},
      {"held time not a number", "norvane-baseline 1\nboot b1\nsave t2\nlink eth0 2 1 1 0 0 x\nend\n", "b1", "t2"},
      {"overflow", "norvane-baseline 1\nboot b1\nsave t2\nlink eth0 2 99999999999999999999 1 0 0\nend\n", "b1",
       "t2"},
      {"no newline", "norvane-baseline 1\nboot b1\nsave t2\nend", "b1", "t2"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(FindGeneration(b.file, b.boot, b.tag, &links, &generation)) << b.what;
    EXPECT_TRUE(links.empty()) << b.what;
  }
}

TEST_F(LinuxNetBaseline, AnUnwritableFileIsAFailedSaveAndADamagedOneRestoresNothing) {
  Start("");
  HRASCONN h = Handle();
  Link("eth0", 2, 11'000, 20'000);
  Answer(h);
  options_.baselineFile = (root_ / "missing-folder" / "baseline").string();
  auto lost = ce::net::CreateLinuxServices(options_);
  EXPECT_FALSE(ce::net::SaveLinuxBaseline(lost, "s"));
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "s"));
  std::string text = ReadHostFile(root_ / "baseline");
  options_.baselineFile = (root_ / "baseline").string();
  // Torn in the middle of its text (the empty lines after it are room to grow).
  WriteHostTree(root_ / "baseline", text.substr(0, text.find_last_not_of('\n') / 2));
  EXPECT_FALSE(Start("s"));
}

// Saves after the first write the file in place: the same file, its length
// kept as the text shrinks, each save read back whole. A file with a second
// name is replaced by a file of its own, never written through.
TEST_F(LinuxNetBaseline, SavesWriteInPlaceAndNeverThroughASecondName) {
  Start("");
  HRASCONN h = Handle();
  Link("eth0", 2, 10'000'000, 20'000);
  Answer(h);
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "long-tag-1"));
  // Two saves fill both generations with long tags. The later save of "t3" pushes one of them out,
  // which makes the text shorter.
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "long-tag-2"));
  fs::path file = root_ / "baseline";
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  Link("eth0", 2, 10'000'001, 20'000);
  Answer(h);
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "t3"));  // shorter: padded
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  // The same inode shows that the file was written in place and not replaced by a renamed one.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, before.st_size);
  Link("eth0", 2, 10'000'500, 20'000);
  ASSERT_TRUE(Start("t3"));
  // 9,990,001 bytes were counted at the save, which leaves 881 beyond whole units. The 499 bytes
  // since then make 1,380.
  EXPECT_EQ(Answer(Handle()).first, 9'990'001u % 1024 + 499);

  h = Handle();
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "t4"));
  // From here the file has two names, and writing in place would change what the other name shows.
  fs::create_hard_link(file, root_ / "other-name");
  std::string other = ReadHostFile(root_ / "other-name");
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "t5"));
  EXPECT_EQ(ReadHostFile(root_ / "other-name"), other);
  // The new file has one name only, while "other-name" keeps the old inode with the text of save
  // t4.
  EXPECT_EQ(fs::hard_link_count(file), 1u);
  ASSERT_TRUE(Start("t5"));
}


namespace {

// What a start takes up from the file as it is: the bytes received since
// the save it took up, or nothing.
enum class Found { Nothing, Older, Newer };

}  // namespace

// A symlink, a dangling symlink or a hard link at the temporary's name, to a
// file outside, while the file is missing (so the save makes it anew): the
// save lands and the outside file is never written or made. A FIFO at the
// file's name neither blocks a start nor a save.
TEST_F(LinuxNetBaseline, NothingPlantedAtItsNamesIsWrittenThroughOrWaitedOn) {
  const fs::path file = root_ / "baseline", temp = root_ / "baseline.tmp", outside = root_ / "outside";
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a symlink at the temporary", [&] { fs::create_symlink(outside, temp); }},
      {"a dangling symlink at the temporary", [&] { fs::create_symlink(root_ / "made", temp); }},
      {"a hard link at the temporary", [&] { fs::create_hard_link(outside, temp); }},
      {"a symlink at the file", [&] { fs::create_symlink(outside, file); }},
      {"a FIFO at the file", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    fs::remove(temp);
    WriteHostFile(outside.string(), "outside");
    c.plant();
    EXPECT_FALSE(Start("s"));  // nothing to take up, and no wait for a writer
    HRASCONN h = Handle();
    Link("eth0", 2, 11'000, 20'000);
    Answer(h);
    ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "s"));
    ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "t"));  // in place
    EXPECT_EQ(ReadHostFile(outside.string()), "outside");
    EXPECT_FALSE(fs::exists(root_ / "made"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(fs::hard_link_count(file), 1u);
    Link("eth0", 2, 10'000, 20'000);
  }
}

// Every step of a save failing in turn, once or from then on, a write whole
// or after half its data, in place and as a replacement: a start takes up
// the save before or the one that failed, whole, or nothing; never a mix.
TEST_F(LinuxNetBaseline, EveryFailedStepOfASaveLeavesASaveWholeOrNothing) {
  using ce::sim::FileOp;
  const FileOp ops[] = {FileOp::Open, FileOp::Write, FileOp::Close, FileOp::Rename, FileOp::Stat};
  for (bool inPlace : {true, false})
    for (FileOp op : ops)
      for (bool persist : {false, true})
        for (bool partial : {false, true}) {
          if (partial && op != FileOp::Write) continue;
          SCOPED_TRACE(std::string(inPlace ? "in place" : "replaced") + ", op " + std::to_string(int(op)) +
                       (persist ? " from then on" : " once") + (partial ? ", half written" : ""));
          fs::remove(root_ / "baseline");
          Link("eth0", 2, 10'000, 20'000);
          Start("");
          HRASCONN h = Handle();
          Link("eth0", 2, 12'048, 20'000);
          Answer(h);
          ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "older"));
          if (inPlace) {
            ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "older"));
          }
          Link("eth0", 2, 10'000'000'000, 20'000);  // a longer text: replaced, unless in place
          if (inPlace) Link("eth0", 2, 14'096, 20'000);
          Answer(h);
          if (partial) ce::sim::FailFileWriteShort(1, ENOSPC, persist);
          else ce::sim::FailFileOp(op, 1, EIO, persist);
          bool saved = ce::net::SaveLinuxBaseline(backend_, "newer");
          ce::sim::ClearFileFaults();
          const uint64_t newer = inPlace ? 14'096 : 10'000'000'000;
          Link("eth0", 2, newer + 100, 20'000);
          Found found = Found::Nothing;
          if (Start("newer")) {
            EXPECT_EQ(Answer(Handle()).first, 100u);
            found = Found::Newer;
          }
          if (Start("older")) {
            EXPECT_EQ(Answer(Handle()).first, newer + 100 - 12'048);
            if (found == Found::Nothing) found = Found::Older;
          }
          if (saved) {
            EXPECT_EQ(found, Found::Newer);
          }
        }
}

// A file made whole has room to grow: counts that gain digits from save to
// save are still written in place (one write, no new file each time).
TEST_F(LinuxNetBaseline, CountsThatGainDigitsAreStillWrittenInPlace) {
  Start("");
  HRASCONN h = Handle();
  Link("eth0", 2, 9, 9);
  Answer(h);
  ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, "a"));
  fs::path file = root_ / "baseline";
  struct stat made {};
  ASSERT_EQ(stat(file.c_str(), &made), 0);
  const char* tags[] = {"b", "c", "d"};
  uint64_t counts[] = {99'999, 9'999'999'999, 99'999'999'999'999};
  for (size_t i = 0; i < 3; ++i) {
    Link("eth0", 2, counts[i], counts[i]);
    Answer(h);
    ASSERT_TRUE(ce::net::SaveLinuxBaseline(backend_, tags[i]));
    struct stat now {};
    ASSERT_EQ(stat(file.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, made.st_ino) << "save " << tags[i];
  }
  EXPECT_TRUE(Start("d")) << "the file with its room reads back";
}
