// The read-only folder reader: every file it is asked for gives one clear
// outcome (read, absent, refused with the reason, failed) without blocking,
// and the hives it parses answer as the registry does.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <cstdlib>
#include <string>

#include "ce/folder_reader.h"
#include "ce/registry.h"
#include "support/device_fixture.h"

namespace {
namespace fs = std::filesystem;
using ce::reader::FileRead;
using ce::reader::FolderReader;

// A fresh folder with a file outside it, removed at the end.
class FolderReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = testing::TempDir() + "norvane-reader-" + std::to_string(getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(base_);
    fs::create_directories(base_ + "/device/windows");
    WriteHostFile(base_ + "/outside", "1 2 3");
    root_ = base_ + "/device";
  }
  void TearDown() override { fs::remove_all(base_); }
  std::string base_, root_;
};

struct FileCase {
  const char* what;
  std::function<void(const std::string& root, const std::string& outside)> make;  // makes windows/f
  size_t maxBytes;
  bool prefix;
  FileRead outcome;
  const char* bytes;  // on Read
  const char* error;  // a part of the reason otherwise
};

TEST_F(FolderReaderTest, EachFileHasOneClearOutcome) {
  const std::string path = "/windows/f";
  const FileCase cases[] = {
      {"a regular file", [&](auto& r, auto&) { WriteHostFile(r + path, "16 numbers"); }, 64, false, FileRead::Read,
       "16 numbers", ""},
      {"an empty file", [&](auto& r, auto&) { WriteHostFile(r + path, ""); }, 64, false, FileRead::Read, "", ""},
      {"no file", [](auto&, auto&) {}, 64, false, FileRead::Absent, "", ""},
      {"a file at the bound", [&](auto& r, auto&) { WriteHostFile(r + path, "12345678"); }, 8, false,
       FileRead::Read, "12345678", ""},
      {"a file past the bound", [&](auto& r, auto&) { WriteHostFile(r + path, "123456789"); }, 8, false,
       FileRead::Refused, "", "larger than 8 bytes"},
      {"a file past the bound, its prefix", [&](auto& r, auto&) { WriteHostFile(r + path, "123456789"); }, 8, true,
       FileRead::Read, "12345678", ""},
      {"a huge sparse file", [&](auto& r, auto&) {
         WriteHostFile(r + path, "1 2");
         fs::resize_file(r + path, uintmax_t(1) << 32);
       }, 1 << 20, false, FileRead::Refused, "", "larger than 1 MiB"},
      {"a FIFO", [&](auto& r, auto&) { ASSERT_EQ(mkfifo((r + path).c_str(), 0644), 0); }, 64, false,
       FileRead::Refused, "", "is a FIFO, not a regular file"},
      {"a folder", [&](auto& r, auto&) { fs::create_directory(r + path); }, 64, false, FileRead::Refused, "",
       "is a folder, not a regular file"},
      {"a symlink out", [&](auto& r, auto& o) { fs::create_symlink(o, r + path); }, 64, false, FileRead::Refused, "",
       "leads out of the device folder"},
      {"a relative symlink out", [&](auto& r, auto&) { fs::create_symlink("../../outside", r + path); }, 64, false,
       FileRead::Refused, "", "leads out of the device folder"},
      {"a symlink inside", [&](auto& r, auto&) {
         WriteHostFile(r + "/windows/g", "inside");
         fs::create_symlink("g", r + path);
       }, 64, false, FileRead::Read, "inside", ""},
      {"a symlink to a FIFO inside", [&](auto& r, auto&) {
         ASSERT_EQ(mkfifo((r + "/windows/g").c_str(), 0644), 0);
         fs::create_symlink("g", r + path);
       }, 64, false, FileRead::Refused, "", "is a FIFO"},
      {"a folder symlinked out", [&](auto& r, auto& o) {
         fs::remove_all(r + "/windows");
         fs::create_directory(fs::path(o).parent_path() / "w");
         WriteHostFile((fs::path(o).parent_path() / "w" / "f").string(), "x");
         fs::create_directory_symlink(fs::path(o).parent_path() / "w", r + "/windows");
       }, 64, false, FileRead::Refused, "", "leads out of the device folder"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_);
    fs::create_directories(root_ + "/windows");
    c.make(root_, base_ + "/outside");
    FolderReader folder;
    std::string error;
    ASSERT_TRUE(folder.Open(root_, &error)) << error;
    std::string bytes = "stale", why;
    EXPECT_EQ(folder.ReadFile(u"\\windows\\f", c.maxBytes, &bytes, &why, c.prefix), c.outcome);
    if (c.outcome == FileRead::Read) EXPECT_EQ(bytes, c.bytes);
    else EXPECT_EQ(bytes, "");
    EXPECT_NE(why.find(c.error), std::string::npos) << why;
  }
}

TEST_F(FolderReaderTest, PathsThatNameNoFileOfTheFolderAreRefused) {
  FolderReader folder;
  std::string error;
  ASSERT_TRUE(folder.Open(root_, &error));
  for (const char16_t* path : {u"..\\outside", u"\\windows\\..\\..\\outside", u"/etc/hostname", u"C:\\x", u""}) {
    std::string bytes, why;
    EXPECT_EQ(folder.ReadFile(path, 64, &bytes, &why), FileRead::Refused);
    EXPECT_FALSE(FolderReader::NamesFile(path));
  }
  EXPECT_TRUE(FolderReader::NamesFile(u"\\My Documents\\gprs.log"));
}

TEST_F(FolderReaderTest, NoFolderIsAClearError) {
  FolderReader folder;
  std::string error;
  EXPECT_FALSE(folder.Open(base_ + "/nothing", &error));
  EXPECT_NE(error.find("no device folder at"), std::string::npos) << error;
  WriteHostFile(base_ + "/file", "");
  EXPECT_FALSE(folder.Open(base_ + "/file", &error));
}

// Version i of a file: its length and letters both change with i.
std::string VersionText(int i) { return std::string(size_t(8 + i % 53), char('a' + i % 26)) + " " + std::to_string(i); }

// A writer that saves as the counter save does (writes over the spare the
// save before kept, then trades names with the file) as fast as it can,
// while the reader reads: every read is one whole version, never the spare
// being written over under a reader that still holds it open.
TEST_F(FolderReaderTest, AFileTradedWithItsSpareIsReadWhole) {
  const std::string dir = root_ + "/windows";
  WriteHostFile(dir + "/nv.need", VersionText(0));
  WriteHostFile(dir + "/nv.need.tmp", VersionText(0));
  std::fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 1;; ++i) {
      std::string text = VersionText(i);
      int fd = openat(folder, "nv.need.tmp", O_WRONLY);
      if (fd < 0 || pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()) ||
          ftruncate(fd, off_t(text.size())) != 0 || close(fd) != 0 ||
          renameat2(folder, "nv.need.tmp", folder, "nv.need", RENAME_EXCHANGE) != 0)
        _exit(1);
    }
  }
  FolderReader folder;
  std::string error;
  ASSERT_TRUE(folder.Open(root_, &error)) << error;
  int whole = 0, changing = 0;
  for (int read = 0; read < 20000; ++read) {
    std::string bytes, why;
    FileRead outcome = folder.ReadFile(u"\\windows\\nv.need", 256, &bytes, &why);
    if (outcome == FileRead::Failed && why.find("kept changing") != std::string::npos) {
      ++changing;  // said so, never torn
      continue;
    }
    ASSERT_EQ(outcome, FileRead::Read) << why;
    size_t space = bytes.rfind(' ');
    ASSERT_NE(space, std::string::npos) << bytes;
    ASSERT_EQ(bytes, VersionText(std::atoi(bytes.c_str() + space + 1))) << "read " << read;
    ++whole;
  }
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed";
  std::printf("%d whole reads, %d said the file kept changing\n", whole, changing);
}

constexpr const char* kHive =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Norvane]\n"
    "\"DayLimit\"=dword:000001f4\n"
    "\"currency\"=hex:45,00,55,00,52,00,00,00,00,00,00,00\n";

TEST_F(FolderReaderTest, AHiveAnswersAsTheRegistry) {
  WriteHostTree(root_ + "/registry/HKEY_CURRENT_USER.reg", kHive);
  FolderReader folder;
  std::string error;
  ASSERT_TRUE(folder.Open(root_, &error));
  ASSERT_TRUE(folder.LoadHive(HKEY_CURRENT_USER, &error)) << error;
  EXPECT_TRUE(folder.HasKey(HKEY_CURRENT_USER, u"software\\NORVANE"));
  EXPECT_FALSE(folder.HasKey(HKEY_CURRENT_USER, u"SOFTWARE\\Other"));
  EXPECT_FALSE(folder.HasKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Norvane"));  // not loaded

  BYTE data[16] = {};
  DWORD size = sizeof data, type = 0;
  EXPECT_EQ(folder.QueryValue(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", u"daylimit", data, &size, &type), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(data[0] | data[1] << 8, 500);
  size = 4;  // the currency holds 12 bytes
  EXPECT_EQ(folder.QueryValue(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", u"currency", data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 12u);
  size = 0;
  EXPECT_EQ(folder.QueryValue(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", u"currency", nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(folder.QueryValue(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane", u"missing", data, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(folder.QueryValue(HKEY_CURRENT_USER, u"SOFTWARE\\None", u"DayLimit", data, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(FolderReaderTest, AHiveThatCannotBeTakenIsAClearError) {
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> make;
    bool loads;
    const char* error;
  } cases[] = {
      {"no hive file: an empty hive", [](auto&) {}, true, ""},
      {"a damaged hive", [](auto& f) { WriteHostTree(f, std::string(kHive) + "[HKEY_CURRENT_USER\\x\n"); }, false,
       "HKEY_CURRENT_USER.reg: line 6:"},
      {"no header", [](auto& f) { WriteHostTree(f, "\"x\"=dword:1\n"); }, false, "line 1:"},
      {"a FIFO", [](auto& f) {
         fs::create_directories(fs::path(f).parent_path());
         ASSERT_EQ(mkfifo(f.c_str(), 0644), 0);
       }, false, "is a FIFO"},
      {"a huge hive", [](auto& f) {
         WriteHostTree(f, kHive);
         fs::resize_file(f, uintmax_t(17) << 20);
       }, false, "larger than 16 MiB"},
  };
  const std::string file = root_ + "/registry/HKEY_CURRENT_USER.reg";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ + "/registry");
    c.make(file);
    FolderReader folder;
    std::string error;
    ASSERT_TRUE(folder.Open(root_, &error));
    EXPECT_EQ(folder.LoadHive(HKEY_CURRENT_USER, &error), c.loads);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_FALSE(folder.HasKey(HKEY_CURRENT_USER, u"SOFTWARE\\Norvane"));
  }
}

}  // namespace
