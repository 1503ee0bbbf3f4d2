// The save recipe: what is planted at a temporary's name (a symlink, a
// dangling symlink, a hard link, a FIFO) is never written through or waited
// on, files rewritten in place must be plain files of one name, and every
// failed step of a whole replacement, short writes included, leaves the old
// version or the new one whole and no temporary.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "ce/device.h"
#include "ce/save_file.h"
#include "support/device_fixture.h"

namespace fs = std::filesystem;

namespace {

// A folder of the test's own, with a file outside it that a planted name
// may lead to.
class SaveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/norvane-save-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    base_ = templ;
    fs::create_directory(base_ + "/folder");
    WriteHostFile(Outside(), "outside, never written");
    dir_ = ::open((base_ + "/folder").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir_, 0);
  }
  void TearDown() override {
    ce::sim::ClearFileFaults();
    ::close(dir_);
    fs::remove_all(base_);
  }
  std::string In(const std::string& name) const { return base_ + "/folder/" + name; }
  std::string Outside() const { return base_ + "/outside"; }

  std::string base_;
  int dir_ = -1;
};

enum class Plant { Nothing, Symlink, DanglingSymlink, HardLink, Fifo };

struct Planted {
  const char* what;
  Plant plant;
};

// Puts `plant` at `path`, leading to the outside file where it leads anywhere.
void PlantAt(Plant plant, const std::string& path, const std::string& outside) {
  switch (plant) {
    case Plant::Nothing: break;
    case Plant::Symlink: fs::create_symlink(outside, path); break;
    case Plant::DanglingSymlink: fs::create_symlink(outside + ".new", path); break;
    case Plant::HardLink: fs::create_hard_link(outside, path); break;
    case Plant::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
  }
}

const Planted kPlants[] = {
    {"nothing", Plant::Nothing},         {"a symlink out", Plant::Symlink},
    {"a dangling symlink out", Plant::DanglingSymlink}, {"a hard link out", Plant::HardLink},
    {"a FIFO", Plant::Fifo},
};

// Whole replacement, durable or not, with something planted at the
// temporary's name or at the name itself: the name gets the new bytes as a
// file of its own, the outside is untouched and no temporary stays.
TEST_F(SaveFile, WholeReplacementNeverWritesThroughWhatIsPlanted) {
  for (const Planted& p : kPlants)
    for (bool atTemporary : {true, false})
      for (bool durable : {true, false}) {
        SCOPED_TRACE(std::string(p.what) + (atTemporary ? " at the temporary" : " at the name") +
                     (durable ? ", durable" : ""));
        fs::remove(In("file"));
        fs::remove(In("file.tmp"));
        if (atTemporary) {
          WriteHostFile(In("file"), "old");
          ASSERT_NO_FATAL_FAILURE(PlantAt(p.plant, In("file.tmp"), Outside()));
        } else {
          ASSERT_NO_FATAL_FAILURE(PlantAt(p.plant, In("file"), Outside()));
        }
        bool replaced = false;
        EXPECT_EQ(ce::save::ReplaceWhole(dir_, "file", "new bytes", durable, &replaced), 0);
        EXPECT_TRUE(replaced);
        EXPECT_EQ(ReadHostFile(In("file")), "new bytes");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(In("file"))));
        EXPECT_EQ(fs::hard_link_count(In("file")), 1u);
        EXPECT_FALSE(fs::exists(fs::symlink_status(In("file.tmp"))));
        EXPECT_EQ(ReadHostFile(Outside()), "outside, never written");
        EXPECT_FALSE(fs::exists(Outside() + ".new"));
      }
}

// The host-path form and the explicit temporary behave the same; a folder
// at the temporary's name is an error, never a write into it.
TEST_F(SaveFile, HostPathsAndTemporariesOfTheirOwn) {
  ASSERT_NO_FATAL_FAILURE(PlantAt(Plant::Symlink, In(".hidden.tmp"), Outside()));
  EXPECT_EQ(ce::save::ReplaceWholeVia(dir_, ".hidden.tmp", "named", "via", false, nullptr), 0);
  EXPECT_EQ(ReadHostFile(In("named")), "via");
  ASSERT_NO_FATAL_FAILURE(PlantAt(Plant::HardLink, In("path.tmp"), Outside()));
  EXPECT_EQ(ce::save::ReplaceWholeAt(In("path").c_str(), "at a path", true), 0);
  EXPECT_EQ(ReadHostFile(In("path")), "at a path");
  fs::create_directory(In("blocked.tmp"));
  EXPECT_NE(ce::save::ReplaceWhole(dir_, "blocked", "x", false), 0);
  EXPECT_FALSE(fs::exists(In("blocked")));
  EXPECT_EQ(ce::save::ReplaceWholeAt((base_ + "/missing/file").c_str(), "x", false), ENOENT);
  EXPECT_EQ(ReadHostFile(Outside()), "outside, never written");
}

// A file written in place is opened only when it is a plain file of one
// name; a FIFO is refused at once, without waiting for a reader.
TEST_F(SaveFile, InPlaceWritesOpenOnlyAPlainFileOfOneName) {
  const struct {
    const char* what;
    Plant plant;
    int error, writeOnlyError;  // a FIFO without a reader refuses a write-only open itself
  } cases[] = {
      {"a symlink out", Plant::Symlink, ELOOP, ELOOP},
      {"a dangling symlink out", Plant::DanglingSymlink, ELOOP, ELOOP},
      {"a hard link out", Plant::HardLink, EMLINK, EMLINK},
      {"a FIFO", Plant::Fifo, EINVAL, ENXIO},
  };
  for (const auto& c : cases)
    for (int flags : {O_RDWR, O_WRONLY | O_APPEND, O_RDWR | O_CREAT}) {
      SCOPED_TRACE(std::string(c.what) + " flags " + std::to_string(flags));
      fs::remove(In("own"));
      ASSERT_NO_FATAL_FAILURE(PlantAt(c.plant, In("own"), Outside()));
      errno = 0;
      EXPECT_EQ(ce::save::OpenOwn(dir_, "own", flags), -1);
      EXPECT_EQ(errno, (flags & O_ACCMODE) == O_WRONLY ? c.writeOnlyError : c.error);
      EXPECT_EQ(ReadHostFile(Outside()), "outside, never written");
      EXPECT_FALSE(fs::exists(Outside() + ".new"));
    }
  fs::remove(In("own"));
  int fd = ce::save::OpenOwn(dir_, "own", O_RDWR | O_CREAT);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ce::save::RewriteInPlace(fd, "a longer text", false), 0);
  EXPECT_EQ(ce::save::RewriteInPlace(fd, "short", true), 0);
  EXPECT_EQ(ReadHostFile(In("own")), "short");
  EXPECT_EQ(ce::save::Append(fd, "+more"), 0);
  EXPECT_EQ(ReadHostFile(In("own")), "short+more");
  off_t size = 0;
  EXPECT_EQ(ce::save::CheckOwn(fd, &size), 0);
  EXPECT_EQ(size, 10);
  // A second name given after the open is seen on the open descriptor.
  fs::create_hard_link(In("own"), In("second"));
  EXPECT_EQ(ce::save::CheckOwn(fd), EMLINK);
  ::close(fd);
}

// Every operation of a durable replacement failing in turn, once or from
// then on, a write whole or after half its data: the name holds the old
// version or the new one whole (the old one after a failed fsync of the
// file), no temporary stays, and the next replacement lands.
TEST_F(SaveFile, EveryFailedStepLeavesTheOldOrTheNewVersionWhole) {
  using ce::sim::FileOp;
  const std::string older(3000, 'o'), newer(5000, 'n');
  ASSERT_EQ(ce::save::ReplaceWhole(dir_, "file", older, true), 0);
  const FileOp ops[] = {FileOp::Open, FileOp::Write, FileOp::Fsync, FileOp::Close, FileOp::Rename, FileOp::FsyncDir};
  int failed = 0;
  for (FileOp op : ops)
    for (bool persist : {false, true})
      for (bool partial : {false, true}) {
        if (partial && op != FileOp::Write) continue;
        SCOPED_TRACE("op " + std::to_string(int(op)) + (persist ? " from then on" : " once") +
                     (partial ? ", half written" : ""));
        ASSERT_EQ(ce::save::ReplaceWhole(dir_, "file", older, true), 0);
        if (partial) ce::sim::FailFileWriteShort(1, ENOSPC, persist);
        else ce::sim::FailFileOp(op, 1, EIO, persist);
        bool replaced = false;
        int err = ce::save::ReplaceWhole(dir_, "file", newer, true, &replaced);
        ce::sim::ClearFileFaults();
        const std::string now = ReadHostFile(In("file"));
        EXPECT_NE(err, 0);
        failed += err != 0;
        EXPECT_TRUE(now == older || now == newer) << now.size();
        EXPECT_EQ(replaced, now == newer);
        if (op == FileOp::Fsync) {
          EXPECT_EQ(now, older);
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(In("file.tmp"))));
        ASSERT_EQ(ce::save::ReplaceWhole(dir_, "file", newer, true), 0);
        EXPECT_EQ(ReadHostFile(In("file")), newer);
      }
  EXPECT_EQ(failed, 14);
}

}  // namespace
