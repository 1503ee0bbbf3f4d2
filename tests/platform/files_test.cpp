// Files on the device: path mapping, refusal of escapes and non-files,
// the calls' results and errors, atomic replace and injected failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "ce/device.h"
#include "ce/files.h"
#include "support/device_fixture.h"
#include "../../platform/kernel/fileio.h"

namespace {

// Calls the device's Windows-style file functions and compares their results and last-error codes
// with what really lies in the host folder behind the device. Open and WriteAll wrap the Windows
// side, while device.Host, ReadHostFile and WriteHostFile reach the same files directly, so
// neither side is checked only against itself. Tests that depend on how a path is opened run twice
// through FilesBothWays, once per opening method. Injected faults stay armed until
// ClearFileFaults, so the tests clear them before going on.
class Files : public SimDeviceTest {};

// Fixes the sharing mode, security and attributes, so the tests vary only path, access and
// disposition.
HANDLE Open(LPCWSTR path, DWORD access, DWORD disposition) {
  return CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, 0);
}

// A short write counts as a failure even when WriteFile itself reports success.
bool WriteAll(HANDLE h, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
}

TEST_F(Files, BootMakesTheDeviceFolders) {
  for (const char* sub : {"windows", "My Documents", "registry"})
    EXPECT_TRUE(std::filesystem::is_directory(device.Host(sub))) << sub;
}

TEST_F(Files, PhonePathsMapBeneathTheFolder) {
  struct Case { std::u16string phone; const char* host; };
  // The leading backslash is optional, doubled separators and "." vanish, and UTF-16 becomes
  // UTF-8, so U+00E9 turns into the bytes C3 A9.
  const Case ok[] = {
      {u"\\windows\\nv.need", "windows/nv.need"},
      {u"windows\\nv.need", "windows/nv.need"},
      {u"\\My Documents\\gprs.log", "My Documents/gprs.log"},
      {u"\\Windows\\\\.\\NV.need", "Windows/NV.need"},  // case as given
      {u"\\Program Files\\caf\u00e9.txt", "Program Files/caf\xC3\xA9.txt"},
  };
  for (const Case& c : ok) {
    std::string host;
    ASSERT_TRUE(ce::device::MapPath(c.phone, &host));
    EXPECT_EQ(host, device.Host(c.host));
  }
  // One link leads out of the device folder and one back into it. Where the target lies decides,
  // not the fact that it is a link.
  std::filesystem::create_directory_symlink("/tmp", device.Host("out"));
  std::filesystem::create_directory_symlink(device.Host("windows"), device.Host("in"));
  // These climb above the root, use forward slashes or a drive letter, or pass through the outward
  // link. The last ends in a lone surrogate, which has no UTF-8 form.
  const std::u16string refused[] = {u"\\..\\x", u"\\windows\\..\\..\\etc\\passwd", u"/etc/passwd",
                                    u"C:\\x", u"\\out\\x", u"\\out", u"\\windows/../../x", u"\\x\xD800"};
  for (const auto& p : refused) EXPECT_FALSE(ce::device::MapPath(p, nullptr));
  std::string host;
  EXPECT_TRUE(ce::device::MapPath(u"\\in\\x", &host));  // a symlink that stays inside
}

// Runs each test with the component walk off and on. The destructor switches it off again, so
// later tests in the same process are not affected by the parameter.
class FilesBothWays : public SimDeviceTest, public ::testing::WithParamInterface<bool> {
 protected:
  FilesBothWays() { ce::kernel::fileio::ForceComponentWalk(GetParam()); }
  ~FilesBothWays() override { ce::kernel::fileio::ForceComponentWalk(false); }
};
INSTANTIATE_TEST_SUITE_P(OpenBeneath, FilesBothWays, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ComponentWalk" : "Openat2"; });

TEST_P(FilesBothWays, EscapesAndNonFilesAreRefused) {
  // The sibling's name begins with the root's full path: for a root "/t/dev" it is
  // "/t/dev.outside". A plain prefix comparison would take it for a path inside the device.
  const std::string outside = device.root() + ".outside";  // a sibling folder of the device's
  std::filesystem::create_directory(outside);
  std::filesystem::create_directory_symlink(outside, device.Host("out"));
  WriteHostFile(outside + "/probe", "secret");
  std::filesystem::create_symlink(outside + "/probe", device.Host("windows/link"));
  ASSERT_EQ(mkfifo(device.Host("windows/fifo").c_str(), 0644), 0);
  struct Case { std::u16string path; DWORD error; };
  // The codes tell the reasons apart: a path that leaves the device or lacks a folder gives
  // ERROR_PATH_NOT_FOUND, something present that is no regular file gives ERROR_ACCESS_DENIED, and
  // a missing last name gives ERROR_FILE_NOT_FOUND.
  const Case cases[] = {
      {u"\\out\\probe", ERROR_PATH_NOT_FOUND},
      {u"\\windows\\link", ERROR_PATH_NOT_FOUND},
      {u"\\..\\x", ERROR_PATH_NOT_FOUND},
      {u"\\windows\\fifo", ERROR_ACCESS_DENIED},
      {u"\\windows", ERROR_ACCESS_DENIED},
      {u"\\", ERROR_ACCESS_DENIED},
      {u"\\windows\\missing", ERROR_FILE_NOT_FOUND},
      {u"\\nofolder\\missing", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    for (DWORD disposition : {DWORD(OPEN_EXISTING), DWORD(OPEN_ALWAYS)}) {
      // OPEN_ALWAYS would create the missing file rather than fail, so that pair is left out.
      if (disposition == OPEN_ALWAYS && c.error == ERROR_FILE_NOT_FOUND) continue;
      // Resetting the code keeps a value left by the previous case from passing the check.
      SetLastError(0);
      EXPECT_EQ(Open(c.path.c_str(), GENERIC_READ | GENERIC_WRITE, disposition), INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  // The opens asked for write access, so the outside file is read back to show that none of them
  // changed it.
  EXPECT_EQ(ReadHostFile(outside + "/probe"), "secret");
  std::filesystem::remove_all(outside);
  // The folder behind the link is gone by now, and the path must still be refused with the same
  // code.
  EXPECT_FALSE(DeleteFileW(u"\\out\\x"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(DeleteFileW(u"\\windows"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

// A symlink that stays inside the folder may be read through, but a file
// opened for writing is never reached through one: the counter file's
// temporary linked to the log would otherwise empty the log.
TEST_F(Files, WritesNeverGoThroughASymlinkInsideTheFolder) {
  WriteHostFile(device.Host("My Documents/gprs.log"), "records");
  std::filesystem::create_symlink("../My Documents/gprs.log", device.Host("windows/nv.need.tmp"));
  for (DWORD disposition : {DWORD(CREATE_ALWAYS), DWORD(OPEN_ALWAYS), DWORD(OPEN_EXISTING), DWORD(TRUNCATE_EXISTING)}) {
    SetLastError(0);
    EXPECT_EQ(Open(u"\\windows\\nv.need.tmp", GENERIC_WRITE, disposition), INVALID_HANDLE_VALUE) << disposition;
    EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
  }
  EXPECT_EQ(ReadHostFile(device.Host("My Documents/gprs.log")), "records");
  HANDLE h = Open(u"\\windows\\nv.need.tmp", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST_F(Files, WriteSeekReadAndDispositions) {
  HANDLE h = Open(u"\\windows\\f.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteAll(h, "hello world"));
  // "hello world" has 11 bytes, so 5 back from the end is offset 6, and the read returns "world".
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  char buf[16] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "world");
  // Reading at the end of the file succeeds with a count of 0; it is not an error.
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(got, 0u);  // end of file
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
  // With a high part supplied, the low half of the new position is the return value and the high
  // half is written back, here 2 and 0.
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(h, 2, &high, FILE_BEGIN), 2u);
  EXPECT_EQ(high, 0);
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(ReadFile(h, buf, 1, &got, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  EXPECT_EQ(Open(u"\\windows\\f.bin", GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
  h = Open(u"\\windows\\f.bin", GENERIC_WRITE, OPEN_ALWAYS);
  // OPEN_ALWAYS succeeds on an existing file and still sets this code, so it must be read before
  // another call can replace it.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(ReadFile(h, buf, 1, &got, nullptr));  // opened for writing only
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), 11u);  // append, as the session log does
  EXPECT_TRUE(WriteAll(h, "!"));
  CloseHandle(h);
  EXPECT_EQ(ReadHostFile(device.Host("windows/f.bin")), "hello world!");
  // CREATE_ALWAYS empties the existing file at once, without any write.
  h = Open(u"\\windows\\f.bin", GENERIC_WRITE, CREATE_ALWAYS);
  CloseHandle(h);
  EXPECT_EQ(ReadHostFile(device.Host("windows/f.bin")), "");
  EXPECT_TRUE(DeleteFileW(u"\\windows\\f.bin"));
  EXPECT_FALSE(DeleteFileW(u"\\windows\\f.bin"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, FoldersAndMoves) {
  EXPECT_TRUE(CreateDirectoryW(u"\\My Documents\\logs", nullptr));
  EXPECT_FALSE(CreateDirectoryW(u"\\My Documents\\logs", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryW(u"\\none\\logs", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

  WriteHostFile(device.Host("windows/a"), "new");
  WriteHostFile(device.Host("My Documents/logs/b"), "old");
  // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail, and the source stays
  // for the second attempt.
  EXPECT_FALSE(MoveFileExW(u"\\windows\\a", u"\\My Documents\\logs\\b", 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(MoveFileExW(u"\\windows\\a", u"\\My Documents\\logs\\b",
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(ReadHostFile(device.Host("My Documents/logs/b")), "new");
  EXPECT_FALSE(std::filesystem::exists(device.Host("windows/a")));
  // The earlier move took the source away, so it is now the missing name.
  EXPECT_FALSE(MoveFileExW(u"\\windows\\a", u"\\windows\\c", 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

// ReplaceFileW: the replacement takes the name; with the replacement's own
// name as the backup the replaced file is kept there (one exchange), where
// there is one and the file system can exchange; otherwise a rename.
TEST_F(Files, ReplaceKeepsTheReplacedFileAsTheSpareWhereItCan) {
  const struct {
    const char* name;
    bool replacedExists;
    bool keep;          // the backup is the replacement's own name
    int exchangeError;  // injected into the exchange (0: none)
    BOOL result;
    const char* file;   // nv.need afterwards
    const char* spare;  // nv.need.tmp afterwards (null: none)
  } cases[] = {
      {"exchange", true, true, 0, TRUE, "new", "old"},
      {"no file yet", false, true, 0, TRUE, "new", nullptr},
      {"no backup", true, false, 0, TRUE, "new", nullptr},
      {"file system without exchange", true, true, EINVAL, TRUE, "new", nullptr},
      {"exchange fails", true, true, EIO, FALSE, "old", "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(device.Host("windows/nv.need"));
    if (c.replacedExists) WriteHostFile(device.Host("windows/nv.need"), "old");
    WriteHostFile(device.Host("windows/nv.need.tmp"), "new");
    if (c.exchangeError) ce::sim::FailFileOp(ce::sim::FileOp::Rename, 1, c.exchangeError);
    EXPECT_EQ(ReplaceFileW(u"\\windows\\nv.need", u"\\windows\\nv.need.tmp", c.keep ? u"\\windows\\nv.need.tmp" : nullptr,
                           REPLACEFILE_WRITE_THROUGH, nullptr, nullptr),
              c.result);
    ce::sim::ClearFileFaults();
    EXPECT_EQ(ReadHostFile(device.Host("windows/nv.need")), c.file);
    EXPECT_EQ(std::filesystem::exists(device.Host("windows/nv.need.tmp")), c.spare != nullptr);
    if (c.spare) {
      EXPECT_EQ(ReadHostFile(device.Host("windows/nv.need.tmp")), c.spare);
    }
  }
  // No replacement: nothing changes. Another backup name is refused.
  std::filesystem::remove(device.Host("windows/nv.need.tmp"));
  EXPECT_FALSE(ReplaceFileW(u"\\windows\\nv.need", u"\\windows\\nv.need.tmp", u"\\windows\\nv.need.tmp", 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  WriteHostFile(device.Host("windows/nv.need.tmp"), "newer");
  EXPECT_FALSE(ReplaceFileW(u"\\windows\\nv.need", u"\\windows\\nv.need.tmp", u"\\windows\\nv.old", 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ReadHostFile(device.Host("windows/nv.need")), "old");
  EXPECT_EQ(ReadHostFile(device.Host("windows/nv.need.tmp")), "newer");
}

// The way a durable replace is done on the device: temp file, flush, move.
// A failure at any step leaves the old file whole.
TEST_F(Files, AtomicReplaceSurvivesEveryFailure) {
  WriteHostFile(device.Host("windows/nv.need"), "old");
  // Does one full replace and reports failure through both its result and the last error.
  auto replace = [] {
    HANDLE h = Open(u"\\windows\\nv.tmp", GENERIC_WRITE, CREATE_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = WriteAll(h, "new counters") && FlushFileBuffers(h);
    // CloseHandle stands first so that the handle is closed even when the write or flush failed. A
    // successful close must then leave the earlier error code alone, because it is checked later.
    ok = CloseHandle(h) && ok;
    if (ok) ok = MoveFileExW(u"\\windows\\nv.tmp", u"\\windows\\nv.need",
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
      // The cleanup delete may set its own error, so the code of the failed step is saved and put
      // back.
      DWORD error = GetLastError();
      DeleteFileW(u"\\windows\\nv.tmp");
      SetLastError(error);
    }
    return ok;
  };
  uint64_t start = ce::sim::FileOpCount();
  ASSERT_TRUE(replace());
  uint64_t ops = ce::sim::FileOpCount() - start;
  // The clean run above counts its file operations; then each position from 1 to that count fails
  // once in a run of its own, so every step of the sequence is hit.
  for (uint64_t n = 1; n <= ops; ++n) {
    WriteHostFile(device.Host("windows/nv.need"), "old");
    ce::sim::FailFileOp(ce::sim::FileOp::Any, n, ENOSPC);
    bool ok = replace();
    ce::sim::ClearFileFaults();
    std::string now = ReadHostFile(device.Host("windows/nv.need"));
    // A fault late in the sequence may come when the new file is already in place, so either whole
    // content passes. An empty or partly written file does not.
    EXPECT_TRUE(now == "old" || now == "new counters") << "operation " << n;
    if (!ok) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL)) << "operation " << n;
    }
  }
}

TEST_F(Files, InjectedErrorsMapToWindowsErrors) {
  struct Case { ce::sim::FileOp op; int err; DWORD error; };
  // EIO depends on the operation: a write or flush gives ERROR_WRITE_FAULT, a read
  // ERROR_READ_FAULT.
  const Case cases[] = {
      {ce::sim::FileOp::Write, ENOSPC, ERROR_DISK_FULL},   {ce::sim::FileOp::Write, EIO, ERROR_WRITE_FAULT},
      {ce::sim::FileOp::Write, EROFS, ERROR_ACCESS_DENIED}, {ce::sim::FileOp::Fsync, EIO, ERROR_WRITE_FAULT},
      {ce::sim::FileOp::Read, EIO, ERROR_READ_FAULT},      {ce::sim::FileOp::Open, EACCES, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    WriteHostFile(device.Host("windows/x"), "abc");
    ce::sim::FailFileOp(c.op, 1, c.err, /*persist=*/true);
    HANDLE h = Open(u"\\windows\\x", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    bool ok = h != INVALID_HANDLE_VALUE;
    char buf[4];
    DWORD got;
    // Only the step under test runs, and only if the open worked. In the Open case ok is already
    // false, so the error from CreateFileW is the one checked.
    if (ok && c.op == ce::sim::FileOp::Write) ok = WriteAll(h, "z");
    if (ok && c.op == ce::sim::FileOp::Fsync) ok = FlushFileBuffers(h);
    if (ok && c.op == ce::sim::FileOp::Read) ok = ReadFile(h, buf, 3, &got, nullptr);
    EXPECT_FALSE(ok);
    // The code is read before the faults are cleared and the handle closed, as those calls might
    // change it.
    EXPECT_EQ(GetLastError(), c.error);
    ce::sim::ClearFileFaults();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
}

TEST_F(Files, ShutdownClosesOpenFiles) {
  HANDLE h = Open(u"\\windows\\x", GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(device.Reboot());
  // A handle from before the reboot must be dead afterwards, not merely unused.
  EXPECT_FALSE(WriteAll(h, "late"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace

namespace {

// Paths of many bytes a character, and paths near and beyond the host's
// PATH_MAX, give the same outcomes as short ones would: a folder of just
// under PATH_MAX bytes still takes a new folder whose whole path is longer.
TEST_P(FilesBothWays, WideAndVeryLongPathsKeepTheirOutcomes) {
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\d\u00e9j\u00e0 \u4e2d", nullptr));
  // The file name starts with a character outside the basic plane: two UTF-16 units, but four
  // bytes in UTF-8 (F0 9F 93 B6).
  const char16_t* wide = u"\\My Documents\\d\u00e9j\u00e0 \u4e2d\\\U0001F4F6.txt";
  HANDLE h = Open(wide, GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteAll(h, "wide"));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(ReadHostFile(device.Host("My Documents/d\xC3\xA9j\xC3\xA0 \xE4\xB8\xAD/\xF0\x9F\x93\xB6.txt")), "wide");
  EXPECT_TRUE(MoveFileExW(wide, u"\\windows\\moved", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(ReadHostFile(device.Host("windows/moved")), "wide");
  EXPECT_TRUE(DeleteFileW(u"\\windows\\moved"));
  EXPECT_EQ(Open(u"\\windows\\\xD800x", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

  // 16 folders of 250 bytes beneath "windows": 4,023 bytes.
  std::u16string folder = u"\\windows";
  // Each level adds a separator and 250 letters: 7 + 16 * 251 = 4023 bytes below the device root.
  // The letter runs from a to p, so no two levels share a name.
  for (int level = 0; level < 16; ++level) {
    folder += u"\\" + std::u16string(250, char16_t(u'a' + level));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << level;
  }
  // One separator and 200 letters more make 4023 + 201 = 4224, past the usual PATH_MAX of 4096.
  const std::u16string longer = folder + u"\\" + std::u16string(200, u'q');  // 4,224 bytes
  EXPECT_TRUE(CreateDirectoryW(longer.c_str(), nullptr));
  EXPECT_FALSE(DeleteFileW(longer.c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));  // found: a folder
  // The whole path is past the host's limit for one open; the walk opens a
  // component at a time, where the limit is not reached.
  HANDLE deep = Open((longer + u"\\f").c_str(), GENERIC_WRITE, CREATE_ALWAYS);
  // The parameter is true for the component walk, which must create, write and delete the file.
  // The single open must fail with a path error instead.
  if (GetParam()) {
    EXPECT_NE(deep, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteAll(deep, "deep"));
    EXPECT_TRUE(CloseHandle(deep));
    EXPECT_TRUE(DeleteFileW((longer + u"\\f").c_str()));
  } else {
    EXPECT_EQ(deep, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  }
  // One name of 300 bytes is over the usual limit of 255 for a single component, so this fails
  // with either way of opening.
  EXPECT_EQ(Open((folder + u"\\" + std::u16string(300, u'n')).c_str(), GENERIC_WRITE, CREATE_ALWAYS),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(MoveFileExW(longer.c_str(), u"\\windows\\x", MOVEFILE_WRITE_THROUGH));
  // DeleteFileW serves as a probe here: access denied means a folder is there, while file not
  // found at the old path means it has gone.
  EXPECT_FALSE(DeleteFileW(u"\\windows\\x"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));  // moved whole: a folder
  EXPECT_FALSE(DeleteFileW(longer.c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

}  // namespace
