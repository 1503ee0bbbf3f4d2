// The device folder's writer lock (see writer_lock.h).
#include "kernel/writer_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "kernel/device_folder.h"

namespace ce::kernel {
namespace {

constexpr const char* kLockedFolder = "registry";
// Another writer holds the lock for one hive's save; waiting this long for
// it means a stuck holder, and the write fails instead of hanging.
constexpr int kWaitMs = 10000;
constexpr int kStepMs = 2;

void Pause(int ms) {
  timespec t{ms / 1000, long(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace

WriterLock::WriterLock() {
  int root = ce::device::internal::RootFd();
  if (root < 0) {
    error_ = EBADF;
    return;
  }
  for (int waited = 0;;) {
    // Not a file operation of a save, so not counted by the file layer.
    int fd = ::openat(root, kLockedFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      error_ = errno;
      return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat locked{}, named{};
      if (::fstat(fd, &locked) == 0 && ::fstatat(root, kLockedFolder, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
        fd_ = fd;
        return;
      }
      ::close(fd);  // the name was given another folder meanwhile: lock that one
      if ((waited += kStepMs) < kWaitMs) continue;
      error_ = EWOULDBLOCK;
      return;
    }
    int err = errno;
    ::close(fd);
    if (err != EWOULDBLOCK || waited >= kWaitMs) {
      error_ = err;
      return;
    }
    Pause(kStepMs);
    waited += kStepMs;
  }
}

WriterLock::~WriterLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor lets the lock go
}

}  // namespace ce::kernel
