// The counter backup file: its exact text with and without a running session,
// how short and damaged files are read, and that a failed save keeps the
// previous file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <sstream>
#include <string>

#include "ce/device.h"
#include "core/counter_file_guard.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "support/device_fixture.h"
#include "support/meter_state_reset.h"
#include "today/taps.h"

namespace {

const std::string kExample = "3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0 8051";

class Counters : public SimDeviceTest {
 protected:
  void SetUp() override { ResetMeterState(); }
  void TearDown() override { ce::sim::ClearFileFaults(); }

  std::string File() { return ReadHostFile(device.Host("windows/nv.need")); }
  void WriteFile(const std::string& text) { WriteHostFile(device.Host("windows/nv.need"), text); }
  bool TempLeft() { return std::filesystem::exists(device.Host("windows/nv.need.tmp")); }
  std::string Damaged() { return ReadHostFile(device.Host("windows/nv.need.damaged")); }
  bool DamagedLeft() { return std::filesystem::exists(device.Host("windows/nv.need.damaged")); }
  // How many boxes so far said `text`.
  static int Shown(const char16_t* text) {
    int n = 0;
    for (const auto& box : ce::sim::MessageBoxes()) n += box.text == text;
    return n;
  }
};

void SetExampleCounters() {
  MeterStateRecord& s = rec;
  s.TotalDur = 3600, s.TotalIn = 2048, s.TotalOut = 512, s.TotalCost = 150;
  s.MonthDur = 1800, s.MonthIn = 1024, s.MonthOut = 256, s.MonthCost = 75;
  s.DayDur = 600, s.DayIn = 100, s.DayOut = 20, s.DayCost = 10;
  s.PeriodDate = 8051;
}

// The sixteen fields as ReadCounters fills them, high words as 0.
std::string CountersInMemory() {
  const MeterStateRecord& s = rec;
  std::ostringstream o;
  o << s.TotalDur << ' ' << s.TotalIn << ' ' << s.TotalOut << ' ' << s.TotalCost << " 0 " << s.MonthDur << ' '
    << s.MonthIn << ' ' << s.MonthOut << ' ' << s.MonthCost << " 0 " << s.DayDur << ' ' << s.DayIn << ' '
    << s.DayOut << ' ' << s.DayCost << " 0 " << s.PeriodDate;
  return o.str();
}

TEST_F(Counters, SavesTheCountersAlone) {
  SetExampleCounters();
  SaveCounters(rec);
  EXPECT_EQ(File(), kExample);  // single-byte text, no line break
  EXPECT_FALSE(TempLeft());
}

TEST_F(Counters, SavesTheRunningSessionsShare) {
  SetExampleCounters();
  rec.Connected = 1;
  rec.SessionDur = 60;
  rec.SessionIn = 10240;
  rec.SessionOut = 2048;
  rec.SessionCost = 3;
  SaveCounters(rec);
  EXPECT_EQ(File(), "3660 2058 514 153 0 1860 1034 258 78 0 660 110 22 13 0 8051");
}

TEST_F(Counters, SessionShareIsIgnoredWhenNotConnected) {
  SetExampleCounters();
  rec.SessionDur = 60;
  rec.SessionIn = 10240;
  rec.SessionCost = 3;
  SaveCounters(rec);
  EXPECT_EQ(File(), kExample);
}

TEST_F(Counters, SessionShareCountsTheSurpluses) {
  rec.Connected = 1;
  rec.SessionIn = 1000;
  rec.InSurplus = 24;
  rec.SessionOut = 0;
  rec.RoundSurplus = 2049;  // half is 1024; the odd byte goes nowhere
  SaveCounters(rec);
  EXPECT_EQ(File(), "0 2 1 0 0 0 2 1 0 0 0 2 1 0 0 0");
}

// Fields 4 and 5: the low and high words of S(TotalCost), each signed.
TEST_F(Counters, CostWords) {
  struct Case {
    const char* name;
    int32_t connected, cost;
    int64_t sessionCost;
    std::string words;
  } cases[] = {
      {"negative cost, no session", 0, -5, 99, "-5 0"},
      {"negative cost as unsigned plus session", 1, -5, 3, "-2 0"},
      {"low word above 2^31-1 written negative", 1, INT32_MAX, 1, "-2147483648 0"},
      {"carry into the high word", 1, -1, 1, "0 1"},
      {"session cost above 32 bits", 1, 0, (int64_t(1) << 32) + 7, "7 1"},
      {"negative sum", 1, 10, -20, "-10 -1"},
      {"extreme session cost wraps in 64 bits", 1, -1, INT64_MAX, "-2 -2147483648"},
  };
  for (const Case& c : cases) {
    ResetMeterState();
    rec.Connected = c.connected;
    rec.TotalCost = c.cost;
    rec.SessionCost = c.sessionCost;
    SaveCounters(rec);
    std::istringstream in(File());
    std::string f1, f2, f3, low, high;
    in >> f1 >> f2 >> f3 >> low >> high;
    EXPECT_EQ(low + " " + high, c.words) << c.name;
  }
}

TEST_F(Counters, SavedFileReadsBack) {
  SetExampleCounters();
  rec.DayCost = -7;
  rec.TotalIn = INT32_MIN;
  SaveCounters(rec);
  std::string saved = CountersInMemory();
  ResetMeterState();
  ReadCounters(rec);
  EXPECT_EQ(CountersInMemory(), saved);
}

TEST_F(Counters, ReadingShortAndDamagedFiles) {
  const std::string before = "1 2 3 4 0 5 6 7 8 0 9 10 11 12 0 13";
  struct Case {
    const char* name;
    std::string file;
    std::string loaded;
  } cases[] = {
      {"example", kExample, kExample},
      {"fifteen numbers", "3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0",
       "3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0 13"},
      {"a word as the third", "3600 2048 word 150 0 1800", "3600 2048 3 4 0 5 6 7 8 0 9 10 11 12 0 13"},
      {"high words discarded", "3600 2048 512 150 7 1800 1024 256 75 -1 600 100 20 10 2 8051", kExample},
      {"after the sixteenth ignored", kExample + " 99 junk", kExample},
      {"long runs of blanks", "3600" + std::string(5000, ' ') + kExample.substr(4), kExample},
      {"any whitespace", "3600\n2048\t512  150 0\r\n1800 1024 256 75 0 600 100 20 10 0 8051\n", kExample},
      {"negative numbers", "-1 -2 -3 -4 0 -5 -6 -7 -8 0 -9 -10 -11 -12 0 -13",
       "-1 -2 -3 -4 0 -5 -6 -7 -8 0 -9 -10 -11 -12 0 -13"},
      {"empty", "", before},
      {"damaged high word stops the rest", "3600 2048 512 150 x 1800", "3600 2048 512 150 0 5 6 7 8 0 9 10 11 12 0 13"},
  };
  for (const Case& c : cases) {
    WriteFile(c.file);
    ResetMeterState();
    rec.TotalDur = 1, rec.TotalIn = 2, rec.TotalOut = 3, rec.TotalCost = 4;
    rec.MonthDur = 5, rec.MonthIn = 6, rec.MonthOut = 7, rec.MonthCost = 8;
    rec.DayDur = 9, rec.DayIn = 10, rec.DayOut = 11, rec.DayCost = 12;
    rec.PeriodDate = 13;
    ASSERT_EQ(CountersInMemory(), before);
    ReadCounters(rec);
    EXPECT_EQ(CountersInMemory(), c.loaded) << c.name;
  }
}

TEST_F(Counters, NoFileKeepsTheCounters) {
  SetExampleCounters();
  ReadCounters(rec);
  EXPECT_EQ(CountersInMemory(), kExample);
  ResetMeterState();
  ReadCounters(rec);
  EXPECT_EQ(CountersInMemory(), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
}

// A save that fails at any step leaves the previous file as it was and no
// temporary file behind.
TEST_F(Counters, FailedSaveKeepsThePreviousFile) {
  struct Case {
    const char* name;
    ce::sim::FileOp op;
    int error;
  } cases[] = {
      {"cannot create", ce::sim::FileOp::Open, EACCES},
      {"disk full", ce::sim::FileOp::Write, ENOSPC},
      {"cannot sync", ce::sim::FileOp::Fsync, EIO},
      {"cannot close", ce::sim::FileOp::Close, EIO},
      {"cannot rename", ce::sim::FileOp::Rename, EROFS},
      {"cannot cut", ce::sim::FileOp::Truncate, EIO},
  };
  for (const Case& c : cases) {
    WriteFile(kExample);
    ResetMeterState();
    rec.TotalDur = 9999;
    ce::sim::FailFileOp(c.op, 1, c.error, true);
    SaveCounters(rec);
    ce::sim::ClearFileFaults();
    EXPECT_EQ(File(), kExample) << c.name;
    EXPECT_FALSE(TempLeft()) << c.name;
  }
  // The next save goes through.
  SaveCounters(rec);
  EXPECT_EQ(File(), "9999 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
}

// The atomic replace needs the file's data and the folder's new name on disk:
// one sync each, no more.
TEST_F(Counters, SaveSyncsTheFileAndItsFolderOnce) {
  SetExampleCounters();
  uint64_t files = ce::sim::FileOpCount(ce::sim::FileOp::Fsync);
  uint64_t folders = ce::sim::FileOpCount(ce::sim::FileOp::FsyncDir);
  SaveCounters(rec);
  EXPECT_EQ(ce::sim::FileOpCount(ce::sim::FileOp::Fsync) - files, 1u);
  EXPECT_EQ(ce::sim::FileOpCount(ce::sim::FileOp::FsyncDir) - folders, 1u);
}

TEST_F(Counters, SaveReplacesALeftoverTemporaryFile) {
  WriteHostFile(device.Host("windows/nv.need.tmp"), "garbage from a crash 1 2 3 4 5 6 7 8 9 10 11 12 13");
  SetExampleCounters();
  SaveCounters(rec);
  EXPECT_EQ(File(), kExample);
  EXPECT_FALSE(TempLeft());
}

// A save writes over the spare the save before kept (its temporary, which
// then held the version before) and trades names with the file: the file
// is the new text, the spare the file as it was, and no file is made.
TEST_F(Counters, SavesIntoTheSpareAndKeepsTheFileBeforeAsTheNext) {
  const struct {
    const char* name;
    const char* file;   // nv.need before (null: none)
    const char* spare;  // nv.need.tmp before (null: none)
  } cases[] = {
      {"first save", nullptr, nullptr},
      {"no spare", "1 2 3", nullptr},
      {"spare from a save", "1 2 3", "0 1 2"},
      {"torn spare, longer than the text", "1 2 3", "garbage from a crash 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(device.Host("windows/nv.need"));
    std::filesystem::remove(device.Host("windows/nv.need.tmp"));
    if (c.file) WriteFile(c.file);
    if (c.spare) WriteHostFile(device.Host("windows/nv.need.tmp"), c.spare);
    ResetMeterState();
    SetExampleCounters();
    SaveCounters(rec);
    EXPECT_EQ(File(), kExample);
    EXPECT_EQ(TempLeft(), c.file != nullptr);
    if (c.file) {
      EXPECT_EQ(ReadHostFile(device.Host("windows/nv.need.tmp")), c.file);
    }
    // The next save writes over that spare: the two files trade places.
    struct stat before{}, after{};
    ASSERT_EQ(stat(device.Host(c.file ? "windows/nv.need.tmp" : "windows/nv.need").c_str(), &before), 0);
    rec.TotalDur = 7;
    SaveCounters(rec);
    EXPECT_EQ(File(), "7 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0 8051");
    ASSERT_EQ(stat(device.Host("windows/nv.need").c_str(), &after), 0);
    if (c.file) {
      EXPECT_EQ(after.st_ino, before.st_ino) << "the spare was not written over";
    }
    EXPECT_EQ(ReadHostFile(device.Host("windows/nv.need.tmp")), kExample);
  }
}

// A counter file that is there but cannot be read: the item goes on with
// what it has, says so once, and no save replaces the file until it has
// been read, or until the user clears the statistics.
TEST_F(Counters, UnreadableFileIsKeptUntilRead) {
  struct Case {
    const char* name;
    ce::sim::FileOp op;
    int error;
  } cases[] = {
      {"no permission", ce::sim::FileOp::Open, EACCES},
      {"I/O error on open", ce::sim::FileOp::Open, EIO},
      {"I/O error on read", ce::sim::FileOp::Read, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(kExample);
    ResetMeterState();
    ce::sim::ClearMessageBoxes();
    rec.TotalDur = 77;
    ce::sim::FailFileOp(c.op, 1, c.error, /*persist=*/true);
    ReadCounters(rec);
    ReadCounters(rec);  // a cache-clear while it still fails: no second box
    ce::sim::ClearFileFaults();
    EXPECT_EQ(rec.TotalDur, 77);
    EXPECT_EQ(Shown(kCounterUnreadableText), 1);
    EXPECT_TRUE(CounterFileHeld());
    SaveCounters(rec);
    EXPECT_EQ(File(), kExample);
    // Read at last: its figures load, and saves go on from them.
    ReadCounters(rec);
    EXPECT_EQ(CountersInMemory(), kExample);
    rec.TotalDur = 3601;
    SaveCounters(rec);
    EXPECT_EQ(File(), "3601" + kExample.substr(4));
    EXPECT_EQ(Shown(kCounterUnreadableText), 1);
  }
  // Clearing the statistics is the user's choice to replace the file.
  WriteFile(kExample);
  ce::sim::FailFileOp(ce::sim::FileOp::Read, 1, EIO, true);
  ReadCounters(rec);
  ce::sim::ClearFileFaults();
  ClearStatistics(rec);
  EXPECT_EQ(File(), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 8051");
  EXPECT_FALSE(CounterFileHeld());
}

// A file with a bad field loads the fields before it; a copy of the file is
// set aside, and said so once, before the next save writes over the rest.
TEST_F(Counters, DamagedFileIsSetAsideBeforeASaveReplacesIt) {
  const std::string head = "3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0 ";
  struct Case {
    const char* name;
    std::string file;
    std::string loaded;  // with 1 .. 13 in memory before
  } cases[] = {
      {"a word", "3600 2048 abc 150 0 1800", "3600 2048 3 4 0 5 6 7 8 0 9 10 11 12 0 13"},
      {"a NUL", head + std::string("80\0" "51", 5), "3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0 13"},
      {"hexadecimal", "3600 0x800 512", "3600 2 3 4 0 5 6 7 8 0 9 10 11 12 0 13"},
      {"a lone minus", "3600 2048 - 150", "3600 2048 3 4 0 5 6 7 8 0 9 10 11 12 0 13"},
      {"a lone minus at the end", "3600 2048 -", "3600 2048 3 4 0 5 6 7 8 0 9 10 11 12 0 13"},
      {"out of range", "3600 4294967296 512", "3600 2 3 4 0 5 6 7 8 0 9 10 11 12 0 13"},
      {"out of range by one at the end", "3600 2147483648", "3600 2 3 4 0 5 6 7 8 0 9 10 11 12 0 13"},
      {"a word after fifteen numbers", head + "x", "3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0 13"},
      {"far into a long file", "3600" + std::string(5000, ' ') + "2048 x", "3600 2048 3 4 0 5 6 7 8 0 9 10 11 12 0 13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(device.Host("windows/nv.need.damaged"));
    WriteFile(c.file);
    ResetMeterState();
    ce::sim::ClearMessageBoxes();
    rec.TotalDur = 1, rec.TotalIn = 2, rec.TotalOut = 3, rec.TotalCost = 4;
    rec.MonthDur = 5, rec.MonthIn = 6, rec.MonthOut = 7, rec.MonthCost = 8;
    rec.DayDur = 9, rec.DayIn = 10, rec.DayOut = 11, rec.DayCost = 12;
    rec.PeriodDate = 13;
    ReadCounters(rec);
    EXPECT_EQ(CountersInMemory(), c.loaded);
    EXPECT_EQ(Damaged(), c.file);
    EXPECT_EQ(Shown(kCounterDamagedText), 1);
    SaveCounters(rec);
    EXPECT_EQ(File(), c.loaded);
    EXPECT_EQ(Damaged(), c.file);
    EXPECT_FALSE(std::filesystem::exists(device.Host("windows/nv.need.damaged.tmp")));
  }
  // A whole file sets nothing aside.
  std::filesystem::remove(device.Host("windows/nv.need.damaged"));
  WriteFile(kExample);
  ce::sim::ClearMessageBoxes();
  ReadCounters(rec);
  EXPECT_FALSE(DamagedLeft());
  EXPECT_TRUE(ce::sim::MessageBoxes().empty());
  // When the copy cannot be made, the file is held instead.
  WriteFile("3600 2048 abc");
  ce::sim::FailFileOp(ce::sim::FileOp::Rename, 1, EIO, true);
  ReadCounters(rec);
  ce::sim::ClearFileFaults();
  EXPECT_FALSE(DamagedLeft());
  SaveCounters(rec);
  EXPECT_EQ(File(), "3600 2048 abc");
}

// A short file (fewer than sixteen numbers, or none) is a form the file may
// take: its numbers load, the later fields keep their values, and nothing is
// said or set aside; the next save writes all sixteen.
TEST_F(Counters, ShortFileLoadsSilently) {
  struct Case {
    const char* name;
    std::string file;
    std::string loaded;  // with 1 .. 13 in memory before
  } cases[] = {
      {"fifteen numbers", "3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0",
       "3600 2048 512 150 0 1800 1024 256 75 0 600 100 20 10 0 13"},
      {"one number and a line break", "3600\r\n", "3600 2 3 4 0 5 6 7 8 0 9 10 11 12 0 13"},
      {"ending in a high word", "3600 2048 512 150 7", "3600 2048 512 150 0 5 6 7 8 0 9 10 11 12 0 13"},
      {"only blanks", " \t\r\n ", "1 2 3 4 0 5 6 7 8 0 9 10 11 12 0 13"},
      {"empty", "", "1 2 3 4 0 5 6 7 8 0 9 10 11 12 0 13"},
  };
  // A copy of earlier damage stays as it was.
  const std::string earlier = "3600 2048 abc";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHostFile(device.Host("windows/nv.need.damaged"), earlier);
    WriteFile(c.file);
    ResetMeterState();
    ce::sim::ClearMessageBoxes();
    rec.TotalDur = 1, rec.TotalIn = 2, rec.TotalOut = 3, rec.TotalCost = 4;
    rec.MonthDur = 5, rec.MonthIn = 6, rec.MonthOut = 7, rec.MonthCost = 8;
    rec.DayDur = 9, rec.DayIn = 10, rec.DayOut = 11, rec.DayCost = 12;
    rec.PeriodDate = 13;
    ReadCounters(rec);
    EXPECT_EQ(CountersInMemory(), c.loaded);
    EXPECT_TRUE(ce::sim::MessageBoxes().empty());
    EXPECT_FALSE(CounterFileHeld());
    SaveCounters(rec);
    EXPECT_EQ(File(), c.loaded);
    EXPECT_EQ(Damaged(), earlier);
  }
}

}  // namespace
