// The watch on one file's replacement: the observer hears of each new
// version just before it lands, with the stamp the file will then have;
// other files and removed watches are not heard of.
#include <gtest/gtest.h>

// Before ce/files.h: its stream functions share names with the C library's.
#include <cstdio>
#include <cwchar>

#include <string>
#include <vector>

#include "ce/device.h"
#include "ce/files.h"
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
