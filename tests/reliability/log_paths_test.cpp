// The session log is opened beneath the device folder only: whatever stands
// at the log path (a symlink out, absolute or through "..", a folder link,
// a link swapped in between two appends, a FIFO, a folder) or whatever the
// path says (".." components), an append writes nothing outside the device
// folder, never blocks, and leaves what stands there as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "accounting/log_guard.h"
#include "accounting/session.h"
#include "ce/device.h"
#include "ce/registry.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "support/device_fixture.h"
#include "support/meter_state_reset.h"

namespace {

namespace fs = std::filesystem;

void SetLogPath(const std::u16string& path) {
  std::fill(std::begin(rec.logpath), std::end(rec.logpath), u'\0');
  for (size_t i = 0; i < path.size() && i + 1 < size_t(kLogPathChars); ++i) rec.logpath[i] = path[i];
}

struct Case {
  const char* name;
  const char16_t* logpath;
  // Puts something at the host path of the log (or beside it); `outside`
  // is a folder beside the device folder.
  void (*prepare)(const SimDevice& device, const std::string& outside);
};

const std::string kVictim = "victim.log";
const std::string kOriginal = "outside, not to be touched";

const Case kCases[] = {
    {"absolute symlink", u"\\My Documents\\gprs.log",
     [](const SimDevice& d, const std::string& out) { fs::create_symlink(out + "/" + kVictim, d.Host("My Documents/gprs.log")); }},
    {"dot-dot symlink", u"\\My Documents\\gprs.log",
     [](const SimDevice& d, const std::string& out) {
       fs::create_symlink("../../" + fs::path(out).filename().string() + "/" + kVictim, d.Host("My Documents/gprs.log"));
     }},
    {"dangling symlink to a new file", u"\\My Documents\\gprs.log",
     [](const SimDevice& d, const std::string& out) { fs::create_symlink(out + "/new.log", d.Host("My Documents/gprs.log")); }},
    {"folder symlink", u"\\My Documents\\logs\\victim.log",
     [](const SimDevice& d, const std::string& out) { fs::create_directory_symlink(out, d.Host("My Documents/logs")); }},
    {"dot-dot in the path", u"\\..\\..\\victim.log", [](const SimDevice&, const std::string&) {}},
    {"FIFO", u"\\My Documents\\gprs.log",
     [](const SimDevice& d, const std::string&) { ASSERT_EQ(mkfifo(d.Host("My Documents/gprs.log").c_str(), 0644), 0); }},
    {"folder", u"\\My Documents\\gprs.log",
     [](const SimDevice& d, const std::string&) { fs::create_directory(d.Host("My Documents/gprs.log")); }},
    {"hard link to a file outside", u"\\My Documents\\gprs.log",
     [](const SimDevice& d, const std::string& out) { fs::create_hard_link(out + "/" + kVictim, d.Host("My Documents/gprs.log")); }},
};

class LogPathsTest : public SimDeviceTest {
 protected:
  void SetUp() override {
    ResetMeterState();
    outside_ = device.root() + "-outside";
    fs::create_directory(outside_);
    WriteHostFile(outside_ + "/" + kVictim, kOriginal);
  }
  void TearDown() override { fs::remove_all(outside_); }
  // Every file beside the device folder, with its content.
  std::string OutsideListing() {
    std::string listing;
    for (const auto& e : fs::directory_iterator(outside_)) listing += e.path().filename().string() + "=" + ReadHostFile(e.path()) + ";";
    return listing;
  }
  std::string outside_;
};

TEST_F(LogPathsTest, AppendWritesNothingOutsideTheDeviceFolder) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(device.Host("My Documents"));
    fs::create_directory(device.Host("My Documents"));
    c.prepare(device, outside_);
    std::string before = OutsideListing();
    SetLogPath(c.logpath);
    AppendLogRecord(rec, u"#03.02.2008 09:05=GPRS[in1 kB;out0 kB;dur1 sec.;cost0.00 USD]#");
    EXPECT_EQ(OutsideListing(), before);
    EXPECT_EQ(ReadHostFile(outside_ + "/" + kVictim), kOriginal);
  }
}

TEST_F(LogPathsTest, LinkSwappedInBetweenAppendsIsNotFollowed) {
  SetLogPath(u"\\My Documents\\gprs.log");
  const std::string log = device.Host("My Documents/gprs.log");
  AppendLogRecord(rec, u"first");
  ASSERT_EQ(ReadHostFile(log), "\r\nfirst");
  // Replaced by a link out, as an attacker racing the item would.
  fs::rename(log, log + ".old");
  fs::create_symlink(outside_ + "/" + kVictim, log);
  AppendLogRecord(rec, u"second");
  EXPECT_EQ(ReadHostFile(outside_ + "/" + kVictim), kOriginal);
  // Back to a plain file: appends go on after the earlier records.
  fs::remove(log);
  fs::rename(log + ".old", log);
  AppendLogRecord(rec, u"third");
  EXPECT_EQ(ReadHostFile(log), "\r\nfirst\r\nthird");
}

// The log may not take the device's own data files, however the path is
// spelt: an append there would stop the device from booting (a hive) or
// damage the counters. The files stay byte for byte as they were.
TEST_F(LogPathsTest, DeviceDataFilesAreNoLog) {
  rec.TotalDur = 5;
  SaveCounters(rec);
  const struct { const char16_t* logpath; const char* file; } cases[] = {
      {u"\\registry\\HKEY_CURRENT_USER.reg", "registry/HKEY_CURRENT_USER.reg"},
      {u"/registry//./HKEY_CURRENT_USER.reg", "registry/HKEY_CURRENT_USER.reg"},
      {u"\\Registry\\hkey_local_machine.reg", "registry/HKEY_LOCAL_MACHINE.reg"},
      {u"\\registry\\HKEY_CURRENT_USER.reg.tmp", "registry/HKEY_CURRENT_USER.reg.tmp"},
      {u"\\windows\\nv.need", "windows/nv.need"},
      {u"\\WINDOWS\\.\\NV.NEED", "windows/nv.need"},
      {u"\\windows\\nv.need.tmp", "windows/nv.need.tmp"},
      {u"\\windows\\nv.need.damaged", "windows/nv.need.damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file));
    const bool existed = fs::exists(device.Host(c.file));
    const std::string before = existed ? ReadHostFile(device.Host(c.file)) : "";
    SetLogPath(c.logpath);
    AppendLogRecord(rec, u"#03.02.2008 09:05=GPRS[in1 kB;out0 kB;dur1 sec.;cost0.00 USD]#");
    EXPECT_EQ(fs::exists(device.Host(c.file)), existed);
    if (existed) {
      EXPECT_EQ(ReadHostFile(device.Host(c.file)), before);
    }
  }
  // Nor through a symlink inside the device folder.
  const std::string hiveFile = "registry/HKEY_CURRENT_USER.reg";
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"K", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string hiveBefore = ReadHostFile(device.Host(hiveFile));
  ASSERT_FALSE(hiveBefore.empty());
  fs::create_directories(device.Host("My Documents"));
  fs::create_symlink("../registry/HKEY_CURRENT_USER.reg", device.Host("My Documents/hive.log"));
  SetLogPath(u"\\My Documents\\hive.log");
  AppendLogRecord(rec, u"#03.02.2008 09:05=GPRS[in1 kB;out0 kB;dur1 sec.;cost0.00 USD]#");
  EXPECT_EQ(ReadHostFile(device.Host(hiveFile)), hiveBefore);
  // Nor through a symlinked folder leading to the registry's, in any case.
  fs::create_directory_symlink("../registry", device.Host("My Documents/regs"));
  for (const char16_t* path : {u"\\My Documents\\regs\\HKEY_CURRENT_USER.reg",
                               u"\\My Documents\\regs\\hkey_current_user.reg",
                               u"\\My Documents\\regs\\HKEY_CURRENT_USER.reg.tmp"}) {
    SetLogPath(path);
    AppendLogRecord(rec, u"#03.02.2008 09:05=GPRS[in1 kB;out0 kB;dur1 sec.;cost0.00 USD]#");
    EXPECT_EQ(ReadHostFile(device.Host(hiveFile)), hiveBefore);
  }
  ASSERT_TRUE(device.Reboot());
  // Names that only look alike are ordinary logs.
  for (const char16_t* path : {u"\\windows\\nv.needs.log", u"\\My Documents\\registry.log"})
    EXPECT_TRUE(IsLogPathAllowed(path));
}

// A disk that fills up in the middle of an append: the record is cut back,
// so the log holds whole records only, and the failure is reported.
TEST_F(LogPathsTest, ShortWriteLeavesWholeRecordsAndIsReported) {
  SetLogPath(u"\\My Documents\\gprs.log");
  const std::string log = device.Host("My Documents/gprs.log");
  AppendLogRecord(rec, u"first");
  ce::sim::ClearMessageBoxes();
  ce::sim::FailFileWriteShort(1, ENOSPC);
  AppendLogRecord(rec, u"second, cut by the full disk");
  ce::sim::ClearFileFaults();
  EXPECT_EQ(ReadHostFile(log), "\r\nfirst");
  ASSERT_EQ(ce::sim::MessageBoxes().size(), 1u);
  EXPECT_EQ(ce::sim::MessageBoxes()[0].text, kLogWriteFailedText);
  AppendLogRecord(rec, u"third");
  EXPECT_EQ(ReadHostFile(log), "\r\nfirst\r\nthird");
}

}  // namespace
