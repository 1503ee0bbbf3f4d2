// The session file: norvane-today's figures of the loaded item's running
// session, its text form and its write and removal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>


#include "ce/device.h"
#include "core/meter_state.h"
#include "host/figures/session_file.h"
#include "host/figures/session_writer.h"
#include "host/figures/whole_file.h"
#include "support/device_fixture.h"
#include "support/meter_state_reset.h"

namespace figures {
namespace {

// A running session of the item: the 32-bit fields as the phone keeps them,
// the 64-bit ones as the poller keeps them beside.
void Session(MeterStateRecord* r, int64_t in, int64_t out, int64_t inSurplus, int64_t roundSurplus) {
  r->Connected = 1;
  r->SessionIn64 = in, r->SessionOut64 = out, r->InSurplus64 = inSurplus, r->RoundSurplus64 = roundSurplus;
  r->SessionIn = int32_t(uint32_t(in)), r->SessionOut = int32_t(uint32_t(out));
  r->InSurplus = int32_t(uint32_t(inSurplus)), r->RoundSurplus = int32_t(uint32_t(roundSurplus));
  r->SessionDur = 3725;
  r->SessionCost = 1234;
  r->SessionStart = SYSTEMTIME{2026, 3, 5, 20, 9, 30, 5, 0};
  const char16_t name[] = u"wwan0";
  std::copy(std::begin(name), std::end(name), r->SessionName);
}

TEST(SessionOfRecord, TakesTheFiguresTheItemShows) {
  SimDevice device;
  struct Case {
    int64_t in, out, inSurplus, roundSurplus;
    bool breakTracking;  // a 32-bit field written elsewhere: the phone's wrapped sums
    int64_t wantIn, wantOut;
  } cases[] = {
      {1000, 500, 24, 0, false, 1024, 500},                 // the incoming surplus counts in
      {1000, 500, 0, 301, false, 1150, 650},                // half the rounding surplus each way, truncated
      {5LL << 30, 1LL << 20, 0, 0, false, 5LL << 30, 1LL << 20},  // past 4 GiB while tracked
      {5LL << 30, 7, 0, 0, true, 1LL << 30, 7},             // untracked: the 32-bit sum
  };
  for (const Case& c : cases) {
    MeterStateRecord item;
    Session(&item, c.in, c.out, c.inSurplus, c.roundSurplus);
    if (c.breakTracking) item.SessionIn64 += 1;  // no longer equal to SessionIn modulo 2^32
    SessionFile s = SessionOfRecord(*GetItemApi(), item);
    EXPECT_EQ(s.inBytes, c.wantIn) << c.in;
    EXPECT_EQ(s.outBytes, c.wantOut) << c.in;
    EXPECT_EQ(s.seconds, 3725);
    EXPECT_EQ(s.cents, 1234);
    EXPECT_EQ(s.name, "wwan0");
    EXPECT_EQ(s.start, "2026-03-20 09:30:05");
    EXPECT_EQ(s.pid, getpid());
    // The item's own record is not touched: the figures are worked out on
    // this program's.
    EXPECT_EQ(rec.Connected, 0);
    EXPECT_EQ(rec.SessionIn64, 0);
  }
}

// The session's start as the C library's "%04u-%02u-%02u %02u:%02u:%02u"
// prints it, for every width a field can take (a year past 9999, a field
// of three digits or one).
TEST(SessionOfRecord, StartIsPrintedAsTheCLibraryPrintsIt) {
  SimDevice device;
  const SYSTEMTIME starts[] = {
      {2026, 3, 5, 20, 9, 30, 5, 0},  {1601, 1, 1, 1, 0, 0, 0, 0},       {9999, 12, 6, 31, 23, 59, 59, 999},
      {10000, 1, 0, 1, 0, 0, 0, 0},   {65535, 65535, 0, 65535, 65535, 65535, 65535, 0},
      {0, 0, 0, 0, 0, 0, 0, 0},       {7, 100, 0, 9, 10, 99, 100, 0},
  };
  for (const SYSTEMTIME& t : starts) {
    MeterStateRecord item;
    Session(&item, 1000, 500, 0, 0);
    item.SessionStart = t;
    char want[64];
    std::snprintf(want, sizeof want, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    EXPECT_EQ(SessionOfRecord(*GetItemApi(), item).start, want);
  }
  // A new session's name, with the start unchanged, shows as well.
  MeterStateRecord item;
  Session(&item, 1000, 500, 0, 0);
  EXPECT_EQ(SessionOfRecord(*GetItemApi(), item).name, "wwan0");
  item.SessionName[0] = u'l';
  EXPECT_EQ(SessionOfRecord(*GetItemApi(), item).name, "lwan0");
}

TEST(SessionFileText, RoundTripsAndRefusesWhatIsNotWhole) {
  SessionFile s{4242, "Caf\xc3\xa9", "2026-03-20 09:30:05", "2026-03-20 10:32:10", 5LL << 30, 650, 3725, 1234};
  std::string text = SessionFileText(s);
  SessionFile back;
  ASSERT_TRUE(ParseSessionFile(text, &back)) << text;
  EXPECT_EQ(back.pid, 4242);
  EXPECT_EQ(back.name, "Caf\xc3\xa9");
  EXPECT_EQ(back.inBytes, 5LL << 30);
  EXPECT_EQ(back.cents, 1234);
  const std::string bad[] = {
      text.substr(0, text.size() / 2),                                  // torn
      "",
      "not json",
      "[1, 2]",
      R"({"format":2,"pid":1,"name":"","start":"","saved":"","in_bytes":0,"out_bytes":0,"seconds":0,"cents":0})",
      R"({"format":1,"pid":0,"name":"","start":"","saved":"","in_bytes":0,"out_bytes":0,"seconds":0,"cents":0})",
      R"({"format":1,"pid":1,"name":"","start":"","saved":"","in_bytes":"0","out_bytes":0,"seconds":0,"cents":0})",
      R"({"format":"1","pid":1,"name":"","start":"","saved":"","in_bytes":0,"out_bytes":0,"seconds":0,"cents":0})",
      R"({"format":1,"pid":1,"name":"","start":"","in_bytes":0,"out_bytes":0,"seconds":0,"cents":0})",
      R"({"format":1,"pid":99999999999,"name":"","start":"","saved":"","in_bytes":0,"out_bytes":0,"seconds":0,"cents":0})",
  };
  for (const std::string& t : bad) EXPECT_FALSE(ParseSessionFile(t, &back)) << t;
}

// The writer's own escaping gives the JSON library's text, byte for byte,
// also for strings the library must escape or mend.
TEST(SessionFileText, TheReusingFormIsTheLibrarysText) {
  const std::string names[] = {
      "",
      "wwan0",
      "a \"quoted\" \\ name",
      std::string("\b\f\n\r\t\x01\x1f\x7f", 8) + std::string(1, '\0'),
      "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb6",   // two-, three- and four-byte characters
      "bad \xc3 \xed\xa0\x80 \xf4\x90\x80\x80 \xc0\xaf",  // torn, surrogate, past U+10FFFF, overlong
  };
  std::string reused;
  for (const std::string& name : names) {
    SessionFile s{4242, name, "2026-03-20 09:30:05", "2026-03-20 10:32:10", -1, 1LL << 40, 0, 1234};
    SessionFileTextInto(s, &reused);
    EXPECT_EQ(reused, SessionFileText(s)) << name;
  }
  // Numbers of every sign and width, the extremes too.
  const int64_t numbers[] = {0, -1, 9, 10, INT32_MAX, int64_t(1) << 40, INT64_MAX, INT64_MIN};
  for (int64_t n : numbers) {
    SessionFile s{4242, "wwan0", "a", "b", n, n == INT64_MIN ? INT64_MAX : -n, n, n};
    SessionFileTextInto(s, &reused);
    EXPECT_EQ(reused, SessionFileText(s)) << n;
  }
}

TEST(SessionFile, IsReplacedWholeAndRemovedOnlyByItsWriter) {
  SimDevice device;
  std::string path = device.Host(kSessionFileName), error;
  SessionFile s{getpid(), "wwan0", "a", "b", 1, 2, 3, 4};
  ASSERT_TRUE(WriteSessionFile(device.root(), s, &error)) << error;
  EXPECT_EQ(ReadHostFile(path), SessionFileText(s));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  s.pid = getpid() + 1;  // another meter's file stays
  ASSERT_TRUE(WriteSessionFile(device.root(), s, &error)) << error;
  RemoveSessionFile(device.root());
  EXPECT_TRUE(std::filesystem::exists(path));
  WriteHostFile(path, "{\"torn");  // an unreadable one goes
  RemoveSessionFile(device.root());
  EXPECT_FALSE(std::filesystem::exists(path));
  s.pid = getpid();
  ASSERT_TRUE(WriteSessionFile(device.root(), s, &error)) << error;
  RemoveSessionFile(device.root());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(WriteSessionFile(device.root() + "/missing", s, &error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// A file written again and again trades names with its spare: every write
// is read whole at the file's name, the two files are reused (no file made
// per write), a spare that was removed or given a second name is not
// written through, and closing removes the spare only.
TEST(ReplacedFile, ExchangesWithItsSpareAndNeverWritesThroughAnotherName) {
  SimDevice device;
  const std::string path = device.Host("out.json"), temp = path + ".tmp";
  auto inode = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  ReplacedFile file;
  std::string error;
  std::set<ino_t> seen;
  const char* texts[] = {"first, the longest text", "second", "third text", "4"};
  for (const char* text : texts) {
    ASSERT_TRUE(file.Write(temp, path, text, &error)) << error;
    EXPECT_EQ(ReadHostFile(path), text);
    seen.insert(inode(path));
  }
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(ReadHostFile(temp), "third text");  // the version before

  std::filesystem::remove(temp);  // a spare gone: the next write still lands
  ASSERT_TRUE(file.Write(temp, path, "fifth", &error)) << error;
  ASSERT_TRUE(file.Write(temp, path, "sixth", &error)) << error;
  EXPECT_EQ(ReadHostFile(path), "sixth");

  std::filesystem::create_hard_link(temp, device.Host("elsewhere"));
  const std::string elsewhere = ReadHostFile(device.Host("elsewhere"));
  ASSERT_TRUE(file.Write(temp, path, "seventh", &error)) << error;
  EXPECT_EQ(ReadHostFile(path), "seventh");
  EXPECT_EQ(ReadHostFile(device.Host("elsewhere")), elsewhere);

  ASSERT_TRUE(file.Write(temp, path, "eighth", &error)) << error;
  file.Close();
  EXPECT_EQ(ReadHostFile(path), "eighth");
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_FALSE(file.Write(device.Host("missing") + "/x.tmp", device.Host("missing") + "/x", "y", &error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// A file rewritten in place stays one file (one inode, no temporary left);
// a shorter text is padded before its newline, so the old text's tail never
// shows and JSON still parses; a checked write makes the file anew where it
// was removed, replaced or given a second name, and never writes through
// that other name.
TEST(RewrittenFile, RewritesInPlaceAndIsMadeAnewWhereItIsNoLongerItself) {
  SimDevice device;
  const std::string path = device.Host("out.json"), temp = path + ".tmp", other = device.Host("other");
  auto inode = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  RewrittenFile file;
  std::string error, text;
  ASSERT_TRUE(file.Write(temp, path, "{\"a\":1000}\n", false, &error)) << error;
  const ino_t first = inode(path);
  struct Step {
    const char* name;
    std::function<void()> before;  // what happens to the file first
    bool check;
    const char* text;
    const char* held;  // what the file holds after
    bool sameFile;     // written in place; otherwise made anew at the name
  } steps[] = {
      {"a shorter text is padded", [] {}, false, "{\"a\":7}\n", "{\"a\":7}   \n", true},
      {"a longer one grows the file", [] {}, false, "{\"a\":123456}\n", "{\"a\":123456}\n", true},
      {"checked, still itself", [] {}, true, "{\"a\":2}\n", "{\"a\":2}     \n", true},
      {"removed", [&] { std::filesystem::remove(path); }, true, "{\"a\":3}\n", "{\"a\":3}\n", false},
      {"replaced", [&] { WriteHostFile(other, "foreign"); std::filesystem::rename(other, path); }, true,
       "{\"a\":4}\n", "{\"a\":4}\n", false},
      {"a second name", [&] { std::filesystem::create_hard_link(path, other); }, true, "{\"a\":5}\n",
       "{\"a\":5}\n", false},
  };
  ino_t last = first;
  for (const Step& s : steps) {
    s.before();
    std::string before = std::filesystem::exists(other) ? ReadHostFile(other) : "";
    ASSERT_TRUE(file.Write(temp, path, s.text, s.check, &error)) << s.name << ": " << error;
    ASSERT_TRUE(ReadSettled(path, &text)) << s.name;
    EXPECT_EQ(text, s.held) << s.name;
    EXPECT_EQ(file.Held(), s.held) << s.name;
    EXPECT_EQ(nlohmann::json::parse(text)["a"], nlohmann::json::parse(s.text)["a"]) << s.name;
    if (s.sameFile) {
      EXPECT_EQ(inode(path), last) << s.name;  // (a file made anew may reuse a freed inode number)
    }
    EXPECT_FALSE(std::filesystem::exists(temp)) << s.name;
    if (!before.empty()) {
      EXPECT_EQ(ReadHostFile(other), before) << s.name << ": written through another name";
    }
    last = inode(path);
  }
  EXPECT_FALSE(file.Write(device.Host("missing") + "/x.tmp", device.Host("missing") + "/x", "y", true, &error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_FALSE(ReadSettled(device.Host("missing"), &text));
}

// Whatever takes the spare's name between two writes (a symlink or a hard
// link to a file outside, a dangling symlink, a FIFO) is never written
// through or waited on: the write lands at the file's name, in a file of
// its own.
TEST(ReplacedFile, WritesNothingThroughWhatTakesTheSparesName) {
  SimDevice device;
  const std::string path = device.Host("out.json"), temp = path + ".tmp", outside = device.Host("outside");
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a symlink", [&] { std::filesystem::create_symlink(outside, temp); }},
      {"a dangling symlink", [&] { std::filesystem::create_symlink(outside + ".made", temp); }},
      {"a hard link", [&] { std::filesystem::create_hard_link(outside, temp); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(temp.c_str(), 0644), 0); }},
  };
  for (const auto& c : cases)
    for (bool removedFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (removedFirst ? " after the spare went" : " in the spare's place"));
      WriteHostFile(outside, "outside");
      ReplacedFile file;
      std::string error;
      ASSERT_TRUE(file.Write(temp, path, "one", &error)) << error;
      ASSERT_TRUE(file.Write(temp, path, "two", &error)) << error;  // the spare is made
      std::filesystem::remove(temp);
      if (removedFirst) {
        ASSERT_TRUE(file.Write(temp, path, "three", &error)) << error;
      }
      std::filesystem::remove(temp);
      c.plant();
      ASSERT_TRUE(file.Write(temp, path, "four", &error)) << error;
      ASSERT_TRUE(file.Write(temp, path, "five", &error)) << error;
      EXPECT_EQ(ReadHostFile(path), "five");
      EXPECT_EQ(ReadHostFile(outside), "outside");
      EXPECT_FALSE(std::filesystem::exists(outside + ".made"));
      EXPECT_EQ(std::filesystem::hard_link_count(path), 1u);
      file.Close();
      std::filesystem::remove(temp);
    }
}

// Every operation of a write failing in turn (the first write's whole
// replacement and the exchanges after it), once or from then on, a write
// whole or after half its data: the file's name holds the version before or
// the new one, whole, and the next write lands.
TEST(ReplacedFile, EveryFailedStepLeavesTheVersionBeforeOrTheNewOneWhole) {
  using ce::sim::FileOp;
  SimDevice device;
  const std::string path = device.Host("out.json"), temp = path + ".tmp";
  const std::string before(3000, 'b'), after(2000, 'a');
  const FileOp ops[] = {FileOp::Open, FileOp::Write, FileOp::Close, FileOp::Rename, FileOp::Stat, FileOp::Unlink};
  for (int earlier : {0, 1, 2})  // writes before the failing one: a replacement, then exchanges
    for (FileOp op : ops)
      for (bool persist : {false, true})
        for (bool partial : {false, true}) {
          if (partial && op != FileOp::Write) continue;
          SCOPED_TRACE(std::to_string(earlier) + " writes before, op " + std::to_string(int(op)) +
                       (persist ? " from then on" : " once") + (partial ? ", half written" : ""));
          std::filesystem::remove(path);
          std::filesystem::remove(temp);
          ReplacedFile file;
          std::string error;
          for (int i = 0; i < earlier; ++i) ASSERT_TRUE(file.Write(temp, path, before, &error)) << error;
          if (earlier == 0) WriteHostFile(path, before);
          if (partial) ce::sim::FailFileWriteShort(1, ENOSPC, persist);
          else ce::sim::FailFileOp(op, 1, EIO, persist);
          bool ok = file.Write(temp, path, after, &error);
          ce::sim::ClearFileFaults();
          const std::string now = ReadHostFile(path);
          EXPECT_TRUE(now == before || now == after) << now.size();
          if (ok) {
            EXPECT_EQ(now, after);
          }
          ASSERT_TRUE(file.Write(temp, path, after + "!", &error)) << error;
          EXPECT_EQ(ReadHostFile(path), after + "!");
        }
}

}  // namespace
}  // namespace figures
