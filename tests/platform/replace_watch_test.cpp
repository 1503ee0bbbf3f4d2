// The watch on one file's replacement: the observer hears of each new
// version just before it lands, with the stamp the file will then have;
// other files and removed watches are not heard of. The watch on a save's
// outcome hears each failed step and each save that lands.
#include <gtest/gtest.h>

// Before ce/files.h: its stream functions share names with the C library's.
#include <cstdio>
#include <cwchar>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "ce/device.h"
#include "ce/files.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "platform/kernel/atomic_file.h"
#include "support/device_fixture.h"

namespace {

bool WriteVersion(LPCWSTR temporary, LPCWSTR target, const char16_t* text) {
  CEFILE* f = _wfopen(temporary, u"wt");
  if (!f) return false;
  fwprintf(f, u"%s", text);
  fclose(f);
  return MoveFileExW(temporary, target, MOVEFILE_REPLACE_EXISTING) != 0;
}

class ReplaceWatch : public SimDeviceTest {
 protected:
  void SetUp() override { CreateDirectoryW(u"\\windows", nullptr); }
  void TearDown() override { ce::device::WatchReplacement(u"\\windows\\nv.need", nullptr); }
};

// A stamp is the file's device, inode, size and change time as
// "%llu:%llu:%lld:%lld.%09ld" prints them, for every width of nanoseconds.
TEST_F(ReplaceWatch, AStampIsTheFilesIdentitySizeAndTimeInFull) {
  const std::string host = device.Host("windows/nv.need");
  WriteHostFile(host, "1 2 3");
  const long nanoseconds[] = {0, 5, 123456789, 999999999};
  for (long ns : nanoseconds) {
    struct timespec times[2] = {{1767225600, ns}, {1767225600, ns}};
    ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
    struct stat st{};
    ASSERT_EQ(stat(host.c_str(), &st), 0);
    char want[96];
    std::snprintf(want, sizeof want, "%llu:%llu:%lld:%lld.%09ld", (unsigned long long)st.st_dev,
                  (unsigned long long)st.st_ino, (long long)st.st_size, (long long)st.st_mtim.tv_sec,
                  (long)st.st_mtim.tv_nsec);
    EXPECT_EQ(ce::device::FileStamp(u"\\windows\\nv.need"), want) << ns;
  }
}

TEST_F(ReplaceWatch, EachVersionIsHeardOfBeforeItLandsWithTheStampItThenHas) {
  std::vector<std::string> heard;
  std::vector<std::string> inPlaceWhenHeard;
  ce::device::WatchReplacement(u"\\windows\\nv.need", [&](const std::string& stamp) {
    heard.push_back(stamp);
    inPlaceWhenHeard.push_back(ce::device::FileStamp(u"\\windows\\nv.need"));
  });
  EXPECT_EQ(ce::device::FileStamp(u"\\windows\\nv.need"), "");  // not there yet
  ASSERT_TRUE(WriteVersion(u"\\windows\\nv.need.tmp", u"\\windows\\nv.need", u"1 2 3"));
  std::string first = ce::device::FileStamp(u"\\windows\\nv.need");
  ASSERT_TRUE(WriteVersion(u"\\windows\\nv.need.tmp", u"\\windows\\nv.need", u"4 5 6 7"));
  std::string second = ce::device::FileStamp(u"\\windows\\nv.need");
  ASSERT_TRUE(WriteVersion(u"\\windows\\other.tmp", u"\\windows\\other", u"x"));  // another file
  bool replaced = false;
  ASSERT_EQ(ce::kernel::ReplaceFileAtomically("windows", "nv.need", "8 9", &replaced), 0);
  std::string third = ce::device::FileStamp(u"\\windows\\nv.need");
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0], first);
  EXPECT_EQ(heard[1], second);
  EXPECT_EQ(heard[2], third);
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  // When heard of, the version before was still in place.
  EXPECT_EQ(inPlaceWhenHeard[0], "");
  EXPECT_EQ(inPlaceWhenHeard[1], first);
  ce::device::WatchReplacement(u"\\windows\\nv.need", nullptr);
  ASSERT_TRUE(WriteVersion(u"\\windows\\nv.need.tmp", u"\\windows\\nv.need", u"0"));
  EXPECT_EQ(heard.size(), 3u);
}

}  // namespace

// The outcome of the counter saves: every way a save can fail on a full or
// failing disk is heard, with its error, and the next save that lands is
// heard as a success; other files' failures and successes are not heard.
TEST_F(ReplaceWatch, TheSavesOutcomeIsHeardWhereverTheSaveFails) {
  MeterStateRecord rec;
  std::vector<DWORD> heard;
  ce::device::WatchSaveOutcome(u"\\windows\\nv.need", u"\\windows\\nv.need.tmp",
                               [&](DWORD error) { heard.push_back(error); });
  struct { const char* name; ce::sim::FileOp op; int error; DWORD want; } cases[] = {
      {"the temporary cannot be made", ce::sim::FileOp::Open, ENOSPC, ERROR_DISK_FULL},
      {"a write finds the disk full", ce::sim::FileOp::Write, ENOSPC, ERROR_DISK_FULL},
      {"the sync fails", ce::sim::FileOp::Fsync, EIO, ERROR_WRITE_FAULT},
      {"the rename is refused", ce::sim::FileOp::Rename, EROFS, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    heard.clear();
    ce::sim::FailFileOp(c.op, 1, c.error, true);
    SaveCounters(rec);
    ce::sim::ClearFileFaults();
    ASSERT_FALSE(heard.empty()) << c.name;
    EXPECT_EQ(heard.front(), c.want) << c.name;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), DWORD(ERROR_SUCCESS)), 0) << c.name;
    heard.clear();
    SaveCounters(rec);
    EXPECT_EQ(heard, std::vector<DWORD>{ERROR_SUCCESS}) << c.name << ": the next save";
  }
  heard.clear();
  ce::sim::FailFileOp(ce::sim::FileOp::Write, 1, ENOSPC, true);
  WriteVersion(u"\\windows\\other.tmp", u"\\windows\\other", u"1");  // its failure is another file's
  ce::sim::ClearFileFaults();
  ASSERT_TRUE(WriteVersion(u"\\windows\\other.tmp", u"\\windows\\other", u"2"));
  EXPECT_TRUE(heard.empty());
  ce::device::WatchSaveOutcome(u"\\windows\\nv.need", u"\\windows\\nv.need.tmp", nullptr);
  SaveCounters(rec);
  EXPECT_TRUE(heard.empty());
}
