// The history database against the real SQLite: the five intervals of a
// save, retention, a damaged file set aside, a full disk, readers beside
// the writer, a writer killed at random moments, the tracker's deltas and
// the one-time import.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "host/history/database.h"
#include "host/history/import.h"
#include "host/history/memory.h"
#include "host/history/period.h"
#include "host/history/reader.h"
#include "host/history/tracker.h"
#include "host/history/writer.h"

namespace history {
namespace {

namespace fs = std::filesystem;

// Local time is UTC in these tests, so interval codes are fixed.
// SQLite on its own memory, as in the meter, before anything starts it.
bool g_ownMemory = false;
struct UtcEnvironment : ::testing::Environment {
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    g_ownMemory = UseOwnMemory();
  }
};
const auto* const kUtc = ::testing::AddGlobalTestEnvironment(new UtcEnvironment);

std::time_t At(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
  std::tm t{};
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
  return timegm(&t);
}

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/norvane-history-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = HistoryPath(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void OpenWriter(Writer* w, const Retention& r = {}) {
    std::string error;
    ASSERT_TRUE(w->Open(path_, r, [this](const std::string& m) { reports_.push_back(m); }, &error)) << error;
  }
  std::vector<Row> RowsOf(Granularity g) {
    Reader reader;
    std::string error;
    std::vector<Row> rows;
    EXPECT_TRUE(reader.Open(path_, &error)) << error;
    EXPECT_TRUE(reader.Rows(g, 0, INT64_MAX, &rows, &error)) << error;
    return rows;
  }
  uint64_t TotalIn() {
    uint64_t sum = 0;
    for (const Row& r : RowsOf(Granularity::Year)) sum += r.inBytes;
    return sum;
  }

  std::string dir_, path_;
  std::vector<std::string> reports_;
};

Delta D(std::time_t t, uint64_t in, uint64_t out = 0, int64_t seconds = 0, int64_t cents = 0) {
  return Delta{t, in, out, seconds, cents};
}

TEST(HistoryPeriod, CodesAndTexts) {
  std::time_t t = At(2027, 3, 9, 14, 37, 59);
  struct Case {
    Granularity g;
    int64_t code;
    const char* text;
  } cases[] = {
      {Granularity::FiveMinutes, 202703091435, "2027-03-09 14:35"},
      {Granularity::Hour, 2027030914, "2027-03-09 14:00"},
      {Granularity::Day, 20270309, "2027-03-09"},
      {Granularity::Month, 202703, "2027-03"},
      {Granularity::Year, 2027, "2027"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeriodOf(c.g, t), c.code);
    EXPECT_EQ(PeriodText(c.g, c.code), c.text);
  }
  EXPECT_EQ(DayCodeDaysBefore(At(2027, 3, 1), 1), 20270228);
  EXPECT_EQ(DayCodeDaysBefore(At(2028, 3, 1), 1), 20280229);
  EXPECT_EQ(PeriodOfDay(Granularity::Hour, 20270309, true), 2027030923);
}

// Each save lands in the five intervals of its moment, and saves in one
// interval add up there (64-bit figures past 4 GiB included).
// A local calendar time's moment is mktime's, in a zone with summer time,
// around both of its changes and across a year.
TEST(HistoryPeriod, MomentOfLocalTime) {
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  struct Case {
    int y, mo, d, h, mi, s;
  } cases[] = {
      {2027, 1, 15, 12, 0, 0},   {2027, 3, 28, 1, 59, 59}, {2027, 3, 28, 3, 0, 0},  {2027, 7, 1, 0, 0, 0},
      {2027, 10, 31, 1, 30, 0},  {2027, 10, 31, 3, 0, 1},  {2027, 12, 31, 23, 59, 59}, {2028, 2, 29, 6, 5, 4},
      {2027, 1, 15, 12, 0, 0},
  };
  for (const Case& c : cases) {
    std::tm t{};
    t.tm_year = c.y - 1900, t.tm_mon = c.mo - 1, t.tm_mday = c.d, t.tm_hour = c.h, t.tm_min = c.mi, t.tm_sec = c.s;
    std::tm copy = t;
    copy.tm_isdst = -1;
    EXPECT_EQ(MomentOfLocal(t), std::mktime(&copy)) << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi;
  }
  setenv("TZ", "UTC", 1);
  tzset();
}

TEST_F(HistoryTest, SaveAddsToAllFiveIntervals) {
  Writer w;
  OpenWriter(&w);
  const uint64_t big = 5ull << 32;
  ASSERT_TRUE(w.Add(D(At(2027, 1, 31, 23, 58), big, 10, 60, 7), {}));
  ASSERT_TRUE(w.Add(D(At(2027, 1, 31, 23, 59), 1, 2, 3, 4), {}));
  ASSERT_TRUE(w.Add(D(At(2027, 2, 1, 0, 1), 100, 0, 0, 0), {}));
  ASSERT_TRUE(w.Add(D(At(2027, 2, 1, 0, 2), 0, 0, 0, 0), {}));  // an idle save adds no rows
  struct Case {
    Granularity g;
    std::vector<std::pair<int64_t, uint64_t>> in;  // period, bytes in
  } cases[] = {
      {Granularity::FiveMinutes, {{202701312355, big + 1}, {202702010000, 100}}},
      {Granularity::Hour, {{2027013123, big + 1}, {2027020100, 100}}},
      {Granularity::Day, {{20270131, big + 1}, {20270201, 100}}},
      {Granularity::Month, {{202701, big + 1}, {202702, 100}}},
      {Granularity::Year, {{2027, big + 101}}},
  };
  for (const Case& c : cases) {
    std::vector<Row> rows = RowsOf(c.g);
    ASSERT_EQ(rows.size(), c.in.size()) << int(c.g);
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].period, c.in[i].first);
      EXPECT_EQ(rows[i].inBytes, c.in[i].second);
    }
  }
  Row jan = RowsOf(Granularity::Month).front();
  EXPECT_EQ(jan.outBytes, 12u);
  EXPECT_EQ(jan.seconds, 63);
  EXPECT_EQ(jan.cents, 11);
}

// A pass on a new day lets go what is past each kind's retention; the
// defaults keep months and years for ever.
TEST_F(HistoryTest, RetentionRemovesOldRowsOncePerDay) {
  struct Case {
    Retention r;
    size_t five, hours, days, months, years;  // rows left after the pass
  } cases[] = {
      {Retention{}, 1, 2, 3, 3, 2},
      {Retention{0, 0, 0, 0, 0}, 4, 4, 4, 3, 2},
      {Retention{7, 90, 30, 1, 1}, 1, 2, 2, 1, 1},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    Writer w;
    OpenWriter(&w, c.r);
    // The moments lie back from the last one: 11 years, 100 days, 10 days, now.
    for (std::time_t t : {At(2016, 1, 1), At(2027, 3, 1), At(2027, 6, 2), At(2027, 6, 10)})
      ASSERT_TRUE(w.Add(D(t, 1), {}));
    EXPECT_EQ(RowsOf(Granularity::FiveMinutes).size(), c.five);
    EXPECT_EQ(RowsOf(Granularity::Hour).size(), c.hours);
    EXPECT_EQ(RowsOf(Granularity::Day).size(), c.days);
    EXPECT_EQ(RowsOf(Granularity::Month).size(), c.months);
    EXPECT_EQ(RowsOf(Granularity::Year).size(), c.years);
  }
}

// The pass runs once a day: rows that age past the limit later that day stay
// until the next day's first save.
TEST_F(HistoryTest, RetentionWaitsForTheNextDay) {
  Writer w;
  OpenWriter(&w);
  ASSERT_TRUE(w.Add(D(At(2027, 6, 10, 0, 5), 1), {}));
  // Inserted behind the writer's back with a 5-minute code 8 days old: the
  // day's pass has run, so it stays until tomorrow's.
  ASSERT_TRUE(Exec(w.Handle(), "INSERT INTO traffic VALUES(0, 202706020000, 1, 0, 0, 0)", nullptr));
  ASSERT_TRUE(w.Add(D(At(2027, 6, 10, 23, 0), 1), {}));
  EXPECT_EQ(RowsOf(Granularity::FiveMinutes).size(), 3u);
  ASSERT_TRUE(w.Add(D(At(2027, 6, 11, 0, 1), 1), {}));
  EXPECT_EQ(RowsOf(Granularity::FiveMinutes).size(), 3u);  // 06-10 00:05, 23:00, 06-11 00:00
  EXPECT_EQ(RowsOf(Granularity::FiveMinutes).front().period, 202706100005);
}

// A file that fails the check at open is set aside, told, and a new
// history starts; a sound one is kept as it is.
TEST_F(HistoryTest, DamagedDatabaseIsSetAside) {
  enum Damage { kNone, kNotADatabase, kTornPage };
  for (Damage damage : {kNone, kNotADatabase, kTornPage}) {
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    reports_.clear();
    {
      Writer w;
      OpenWriter(&w);
      for (int i = 0; i < 400; ++i) ASSERT_TRUE(w.Add(D(At(2027, 1, 1) + i * 300, 7), {}));
    }
    ASSERT_FALSE(fs::exists(path_ + "-wal"));  // checkpointed at the clean close
    if (damage == kNotADatabase) {
      std::ofstream(path_, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
    } else if (damage == kTornPage) {
      // The last page of the table's tree scribbled over (the header stays).
      std::fstream f(path_, std::ios::binary | std::ios::in | std::ios::out);
      f.seekp(-4096 + 16, std::ios::end);
      f << std::string(200, '\xA5');
    }
    Writer w;
    OpenWriter(&w);
    ASSERT_TRUE(w.Add(D(At(2027, 2, 1), 1), {}));
    w.Close();
    bool setAside = damage != kNone;
    EXPECT_EQ(fs::exists(path_ + kDamagedSuffix), setAside) << damage;
    ASSERT_EQ(reports_.size(), setAside ? 1u : 0u) << damage;
    if (setAside) {
      EXPECT_NE(reports_[0].find("set aside as"), std::string::npos) << reports_[0];
    }
    EXPECT_EQ(TotalIn(), setAside ? 1u : 2801u) << damage;
  }
}

// A write that cannot be made (SQLite's own full-database error) is told
// once, and its figures are written with the first write that can be.
TEST_F(HistoryTest, FullDatabaseKeepsTheFiguresUntilThereIsRoom) {
  Writer w;
  OpenWriter(&w);
  ASSERT_TRUE(w.Add(D(At(2027, 1, 1), 1), {}));
  ASSERT_TRUE(Exec(w.Handle(), "PRAGMA max_page_count = 1", nullptr));  // no room for another page
  uint64_t sent = 1;
  int failed = 0;
  for (int i = 1; i <= 300; ++i) {  // new intervals need new pages: once they are full, writes fail
    sent += 10;
    failed += !w.Add(D(At(2027, 1, 1) + i * 3600 * 24, 10), {});
  }
  EXPECT_GT(failed, 100);
  EXPECT_GT(w.Pending(), 0u);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("full"), std::string::npos) << reports_[0];
  EXPECT_EQ(TotalIn() % 10, 1u);  // only whole writes
  ASSERT_TRUE(Exec(w.Handle(), "PRAGMA max_page_count = 1000000", nullptr));
  sent += 5;
  ASSERT_TRUE(w.Add(D(At(2028, 1, 1), 5), {}));
  EXPECT_EQ(w.Pending(), 0u);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_NE(reports_[1].find("written again"), std::string::npos) << reports_[1];
  EXPECT_EQ(TotalIn(), sent);
}

// What failed writes kept outlives a restart of the meter: taken up at the
// open with the marks it reached, written with the next write, and never
// twice (a later restart takes up nothing).
TEST_F(HistoryTest, KeptSavesOutliveARestart) {
  uint64_t sent = 1;
  {
    Writer w;
    OpenWriter(&w);
    ASSERT_TRUE(w.Add(D(At(2027, 1, 1), 1), Marks{1}));
    ASSERT_TRUE(Exec(w.Handle(), "PRAGMA max_page_count = 1", nullptr));  // this connection only
    for (int i = 1; i <= 300; ++i) {
      sent += 10;
      w.Add(D(At(2027, 1, 1) + i * 3600 * 24, 10), Marks{1 + i});
    }
    ASSERT_GT(w.Pending(), 0u);
  }
  struct Step {
    const char* what;
    size_t pending;       // at the open
    int64_t marks;        // ReadMarks at the open
    uint64_t add, total;  // then one write of `add` bytes; the total after it
  } steps[] = {
      {"restart: the kept saves and their marks are taken up", 64, 301, 5, sent + 5},
      {"restart again: nothing is taken up twice", 0, 302, 0, sent + 5},
  };
  int64_t next = 302;
  for (const Step& step : steps) {
    Writer w;
    OpenWriter(&w);
    EXPECT_EQ(w.Pending(), step.pending) << step.what;
    Marks marks{};
    ASSERT_TRUE(w.ReadMarks(&marks)) << step.what;
    EXPECT_EQ(marks[0], step.marks) << step.what;
    ASSERT_TRUE(w.Add(D(At(2028, 1, 1), step.add), Marks{next++})) << step.what;
    EXPECT_EQ(w.Pending(), 0u) << step.what;
    EXPECT_EQ(TotalIn(), step.total) << step.what;
  }
  EXPECT_TRUE(fs::is_regular_file(path_ + kPendingSuffix));
}

// The same on a real full file system: a small tmpfs of the test's own, in
// a mount namespace of a child of its own (root only).
TEST_F(HistoryTest, FullDiskOnTmpfs) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "mounting a small tmpfs needs root";
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto fail = [](int code) { _exit(code); };
    if (unshare(CLONE_NEWNS) != 0) fail(77);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail(77);
    if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=512k") != 0) fail(77);
    std::vector<std::string> reports;
    Writer w;
    std::string error;
    if (!w.Open(path_, {}, [&](const std::string& m) { reports.push_back(m); }, &error)) fail(10);
    if (!w.Add(D(At(2027, 1, 1), 1), {})) fail(11);
    {  // fill the disk
      std::ofstream filler(dir_ + "/filler", std::ios::binary);
      std::string block(4096, 'f');
      while (filler.write(block.data(), block.size())) {
      }
    }
    int failed = 0;
    for (int i = 1; i <= 200; ++i) failed += !w.Add(D(At(2027, 1, 1) + i * 86400, 10), Marks{i});
    if (failed == 0) fail(12);
    if (reports.size() != 1) fail(13);
    // The meter restarts while the disk is still full: what failed to be
    // written is taken up again, with the marks it reached.
    if (!w.Open(path_, {}, [&](const std::string& m) { reports.push_back(m); }, &error)) fail(17);
    Marks marks{};
    if (w.Pending() == 0 || !w.ReadMarks(&marks) || marks[0] != 200) fail(18);
    fs::remove(dir_ + "/filler");
    if (!w.Add(D(At(2028, 1, 1), 5), Marks{201})) fail(14);
    w.Close();
    Reader r;
    std::vector<Row> rows;
    if (!r.Open(path_, &error) || !r.Rows(Granularity::Year, 0, 9999, &rows, &error)) fail(15);
    uint64_t sum = 0;
    for (const Row& row : rows) sum += row.inBytes;
    _exit(sum == 1 + 200 * 10 + 5 ? 0 : 16);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) {
    GTEST_SKIP() << "no mount namespace for a tmpfs here";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's step that failed";
}

// A reader in the middle of its read neither blocks the writer nor sees a
// half-made write; it sees the whole write once it reads again.
TEST_F(HistoryTest, ReadersNeverBlockTheWriter) {
  Writer w;
  OpenWriter(&w);
  ASSERT_TRUE(w.Add(D(At(2027, 1, 1), 1), {}));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_TRUE(Exec(db, "BEGIN", nullptr));
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sum(in_bytes) FROM traffic WHERE kind = 4", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);  // the read transaction holds its snapshot
  EXPECT_EQ(sqlite3_column_int64(st, 0), 1);
  sqlite3_reset(st);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(w.Add(D(At(2027, 1, 2), 2), {}));
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(st, 0), 1);  // still its snapshot
  sqlite3_reset(st);
  ASSERT_TRUE(Exec(db, "COMMIT", nullptr));
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(st, 0), 101);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(HistoryTest, ReaderWithoutHistorySaysSo) {
  Reader r;
  std::string error;
  bool missing = false;
  EXPECT_FALSE(r.Open(path_, &error, &missing));
  EXPECT_TRUE(missing);
  EXPECT_NE(error.find("no history yet"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(path_));  // reading makes nothing
}

TEST_F(HistoryTest, TopDaysByTraffic) {
  Writer w;
  OpenWriter(&w);
  ASSERT_TRUE(w.Add(D(At(2027, 1, 1), 5, 5), {}));
  ASSERT_TRUE(w.Add(D(At(2027, 1, 2), 1, 30), {}));
  ASSERT_TRUE(w.Add(D(At(2027, 1, 3), 20, 0), {}));
  ASSERT_TRUE(w.Add(D(At(2027, 1, 4), 2, 0), {}));
  Reader r;
  std::string error;
  std::vector<Row> rows;
  ASSERT_TRUE(r.Open(path_, &error));
  ASSERT_TRUE(r.TopDays(3, 0, INT64_MAX, &rows, &error)) << error;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].period, 20270102);
  EXPECT_EQ(rows[1].period, 20270103);
  EXPECT_EQ(rows[2].period, 20270101);
  ASSERT_TRUE(r.TopDays(3, 20270103, 20270104, &rows, &error));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].period, 20270104);
}

// A writer killed at random moments in 500 writes leaves a history that
// passes integrity_check, whose total never goes backwards and holds only
// whole writes.
TEST_F(HistoryTest, KilledWriterLeavesAWholeHistory) {
  std::mt19937 random(2027);
  uint64_t before = 0;
  for (int round = 0; round < 12; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Writer w;
      std::string error;
      if (!w.Open(path_, {}, nullptr, &error)) _exit(1);
      for (int i = 0; i < 500; ++i)
        if (!w.Add(D(At(2027, 1, 1) + (round * 500 + i) * 60, 1000, 1, 1, 1), {})) _exit(2);
      _exit(0);
    }
    usleep(std::uniform_int_distribution<int>(0, 40000)(random));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "the writer failed before the kill";
    }
    // Read as the command line reads it: read-only, after a writer's death.
    std::string error;
    sqlite3* db = OpenForReading(path_, &error, nullptr);
    ASSERT_NE(db, nullptr) << error;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") << round;
    sqlite3_finalize(st);
    sqlite3_close(db);
    uint64_t total = TotalIn();
    EXPECT_GE(total, before) << round;
    EXPECT_EQ(total % 1000, 0u) << "a torn write, round " << round;
    // Every kind of interval holds the same whole writes.
    uint64_t days = 0;
    for (const Row& r : RowsOf(Granularity::Day)) days += r.inBytes;
    EXPECT_EQ(days, total) << round;
    before = total;
  }
}

// The meter's marks are kept with the write they belong to.
TEST_F(HistoryTest, MarksGoWithTheirWrite) {
  Marks marks{};
  {
    Writer w;
    OpenWriter(&w);
    EXPECT_FALSE(w.ReadMarks(&marks));
    ASSERT_TRUE(w.Add(D(At(2027, 1, 1), 1), Marks{1, 2, 3, 4, 5, 6, 7, 8}));
  }
  Writer w;
  OpenWriter(&w);
  ASSERT_TRUE(w.ReadMarks(&marks));
  EXPECT_EQ(marks, (Marks{1, 2, 3, 4, 5, 6, 7, 8}));
  // The currency label goes beside them, for readers without the settings.
  ASSERT_TRUE(w.SetLabel("currency", "EUR"));
  ASSERT_TRUE(w.SetLabel("currency", "z\xc5\x82"));
  Reader r;
  std::string error, label;
  ASSERT_TRUE(r.Open(path_, &error)) << error;
  ASSERT_TRUE(r.Label("currency", &label));
  EXPECT_EQ(label, "z\xc5\x82");
  EXPECT_FALSE(r.Label("other", &label));
}

// An idle meter's saves (nothing to add, the marks already written, no
// retention pass due) make no transaction; a change of marks, a new day or
// figures write again.
TEST_F(HistoryTest, IdleSavesWriteNothing) {
  Writer w;
  OpenWriter(&w);
  const Marks marks{1, 2, 3, 4, 5, 6, 7, 8};
  const std::time_t t = At(2027, 1, 1);
  ASSERT_TRUE(w.Add(D(t, 5), marks));
  struct Step {
    const char* what;
    Delta delta;
    Marks marks;
    bool writes;
  } steps[] = {
      {"idle, same marks", D(t + 16, 0), marks, false},
      {"idle again", D(t + 32, 0), marks, false},
      {"idle, marks moved", D(t + 48, 0), Marks{1, 2, 3, 4, 5, 6, 7, 9}, true},
      {"idle after that", D(t + 64, 0), Marks{1, 2, 3, 4, 5, 6, 7, 9}, false},
      {"figures", D(t + 80, 0, 7), Marks{1, 2, 3, 4, 5, 6, 7, 9}, true},
      {"idle on the next day (its retention pass)", D(t + 86400, 0), Marks{1, 2, 3, 4, 5, 6, 7, 9}, true},
  };
  for (const Step& step : steps) {
    int before = sqlite3_total_changes(w.Handle());
    ASSERT_TRUE(w.Add(step.delta, step.marks)) << step.what;
    EXPECT_EQ(sqlite3_total_changes(w.Handle()) != before, step.writes) << step.what;
  }
  EXPECT_EQ(TotalIn(), 5u);
}

// After its first save a writer takes nothing from the C heap: saves with
// figures through new five minutes, hours, days (each a retention pass),
// months and a year, marks moving, a reader beside it.
TEST_F(HistoryTest, SavesAfterTheFirstUseNoHeap) {
  ASSERT_TRUE(g_ownMemory) << "SQLite was started before its memory was given";
  Writer w;
  OpenWriter(&w);
  Marks marks{};
  const std::time_t t = At(2027, 12, 30, 23, 50);
  ASSERT_TRUE(w.Add(D(t, 1), marks));
  Reader r;
  std::string error;
  ASSERT_TRUE(r.Open(path_, &error)) << error;
  const size_t before = HeapBlocks();
  for (int i = 1; i <= 600; ++i) {
    marks[1] = i, marks[3] = i / 7;
    ASSERT_TRUE(w.Add(D(t + i * 613, 1000, 10, 1, i % 3), marks)) << i;
  }
  EXPECT_EQ(HeapBlocks(), before);
  r.Close();
  EXPECT_EQ(TotalIn(), 1 + 600 * 1000u);
}

// A save changes the rows of its five intervals (when it adds figures) and
// only the marks that moved; what a reopened writer finds is the last
// write's marks, whole.
TEST_F(HistoryTest, SaveChangesOnlyWhatMoved) {
  const std::time_t t = At(2027, 1, 1);
  const Marks first{1, 2, 3, 4, 5, 6, 7, 8};
  struct Step {
    const char* what;
    bool reopen;
    Delta delta;
    Marks marks;
    int rowsChanged;
  } steps[] = {
      {"first save: five rows, every mark, marked, live since, the retention pass", false, D(t, 5), first,
       5 + 8 + 1 + 1 + 1},
      {"figures, two marks moved", false, D(t + 16, 5), Marks{1, 9, 3, 9, 5, 6, 7, 8}, 5 + 2},
      {"no figures, one mark moved", false, D(t + 32, 0), Marks{1, 9, 3, 9, 5, 6, 7, 0}, 1},
      {"figures, no mark moved", false, D(t + 48, 0, 0, 3), Marks{1, 9, 3, 9, 5, 6, 7, 0}, 5},
      {"reopened: one mark moved", true, D(t + 64, 0), Marks{1, 9, 3, 9, 5, 6, 7, 4}, 1},
      {"reopened: nothing moved", true, D(t + 80, 0), Marks{1, 9, 3, 9, 5, 6, 7, 4}, 0},
  };
  auto w = std::make_unique<Writer>();
  OpenWriter(w.get());
  for (const Step& step : steps) {
    if (step.reopen) {
      w = std::make_unique<Writer>();
      OpenWriter(w.get());
    }
    int before = sqlite3_total_changes(w->Handle());
    ASSERT_TRUE(w->Add(step.delta, step.marks)) << step.what;
    EXPECT_EQ(sqlite3_total_changes(w->Handle()) - before, step.rowsChanged) << step.what;
  }
  w = std::make_unique<Writer>();
  OpenWriter(w.get());
  Marks read{};
  ASSERT_TRUE(w->ReadMarks(&read));
  EXPECT_EQ(read, steps[std::size(steps) - 1].marks);
  EXPECT_EQ(TotalIn(), 10u);
}

Observation Look(bool connected, int64_t key, uint64_t in, uint64_t out, int64_t sessionSeconds,
                 int64_t sessionCents, int64_t closedSeconds, int64_t closedCents) {
  return Observation{connected, key, in, out, sessionSeconds, sessionCents, closedSeconds, closedCents};
}

// What each save adds, step by step through sessions, a close, a clear and
// restarts.
TEST(HistoryTracker, DeltasFromTheMetersFigures) {
  struct Step {
    enum { kPaint, kSave } what;
    Observation o;
    uint64_t in, out;
    int64_t seconds, cents;  // what a save adds
  };
  struct Case {
    const char* name;
    bool resumed, continuing;
    Marks marks;
    std::vector<Step> steps;
  } cases[] = {
      {"a session, its close after the last save, then idle", false, false, {},
       {{Step::kSave, Look(true, 7, 100, 10, 5, 2, 1000, 50), 100, 10, 5, 2},
        {Step::kSave, Look(true, 7, 300, 30, 15, 4, 1000, 50), 200, 20, 10, 2},
        {Step::kPaint, Look(true, 7, 350, 40, 18, 5, 1000, 50), 0, 0, 0, 0},
        // The close folds the session (with its rounding) into the totals.
        {Step::kSave, Look(false, 0, 999, 999, 0, 0, 1020, 57), 50, 10, 5, 3},
        {Step::kSave, Look(false, 0, 0, 0, 0, 0, 1020, 57), 0, 0, 0, 0}}},
      {"a new session counts from nothing", false, false, {},
       {{Step::kSave, Look(true, 1, 100, 0, 1, 1, 0, 0), 100, 0, 1, 1},
        {Step::kSave, Look(false, 0, 0, 0, 0, 0, 1, 1), 0, 0, 0, 0},
        {Step::kSave, Look(true, 2, 40, 4, 2, 2, 1, 1), 40, 4, 2, 2}}},
      {"Clear stat. adds nothing and takes nothing back", false, false, {},
       {{Step::kSave, Look(false, 0, 0, 0, 0, 0, 500, 90), 0, 0, 0, 0},
        {Step::kSave, Look(false, 0, 0, 0, 0, 0, 0, 0), 0, 0, 0, 0},
        {Step::kSave, Look(true, 3, 5, 5, 5, 5, 0, 0), 5, 5, 5, 5}}},
      {"counts that fall within a session count afresh", false, false, {},
       {{Step::kSave, Look(true, 4, 1000, 100, 10, 1, 0, 0), 1000, 100, 10, 1},
        {Step::kSave, Look(true, 4, 30, 3, 11, 1, 0, 0), 30, 3, 1, 0}}},
      // The restored count holds what came after the save, and the part of
      // a kilobyte (here 1000 and 100 bytes) that the save did not hold.
      {"a restart whose counts go on", true, true, Marks{9, 3048, 100, 60, 10, 1, 0, 0},
       {{Step::kSave, Look(true, 11, 1500, 150, 70, 12, 0, 0), 500, 50, 10, 2},
        {Step::kSave, Look(true, 11, 1600, 150, 71, 12, 0, 0), 100, 0, 1, 0}}},
      {"a restart that counts afresh", true, false, Marks{9, 1000, 100, 60, 10, 1, 0, 0},
       {{Step::kSave, Look(true, 11, 20, 2, 3, 1, 0, 0), 20, 2, 3, 1}}},
      {"first look without marks counts the running session whole", false, false, {},
       {{Step::kSave, Look(true, 5, 70, 7, 30, 3, 4000, 400), 70, 7, 30, 3}}},
  };
  for (const Case& c : cases) {
    Tracker t;
    t.Resume(c.resumed ? &c.marks : nullptr, c.continuing, 1024);
    int n = 0;
    for (const Step& s : c.steps) {
      ++n;
      if (s.what == Step::kPaint) {
        t.Observe(s.o);
        continue;
      }
      Delta d = t.Take(s.o, 100);
      EXPECT_EQ(d.inBytes, s.in) << c.name << ", step " << n;
      EXPECT_EQ(d.outBytes, s.out) << c.name << ", step " << n;
      EXPECT_EQ(d.seconds, s.seconds) << c.name << ", step " << n;
      EXPECT_EQ(d.cents, s.cents) << c.name << ", step " << n;
    }
  }
}

// The import fills day, month and year rows once, leaving out the days the
// meter has written live.
TEST_F(HistoryTest, ImportOnceWithoutCountingTwice) {
  Writer w;
  OpenWriter(&w);
  ASSERT_TRUE(w.Add(D(At(2027, 1, 10, 9), 1000), {}));  // live since 2027-01-10
  std::vector<ImportedSession> sessions = {
      {20261231, 10, 1, 60, 5}, {20270109, 20, 2, 60, 5}, {20270110, 1000, 0, 0, 0}, {20270111, 5, 0, 0, 0}};
  ImportResult result;
  std::string error;
  bool already = false;
  ASSERT_TRUE(ImportSessions(w.Handle(), sessions, &result, &error, &already)) << error;
  EXPECT_EQ(result.added, 2);
  EXPECT_EQ(result.known, 2);
  EXPECT_FALSE(ImportSessions(w.Handle(), sessions, &result, &error, &already));
  EXPECT_TRUE(already);
  std::vector<Row> months = RowsOf(Granularity::Month);
  ASSERT_EQ(months.size(), 2u);
  EXPECT_EQ(months[0].inBytes, 10u);
  EXPECT_EQ(months[1].inBytes, 1020u);
  EXPECT_EQ(RowsOf(Granularity::Day).size(), 3u);
  EXPECT_EQ(RowsOf(Granularity::Hour).size(), 1u);  // the import fills no hours
  EXPECT_EQ(RowsOf(Granularity::Year).size(), 2u);
}

}  // namespace
}  // namespace history
