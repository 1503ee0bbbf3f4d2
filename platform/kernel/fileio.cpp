// The counted, fault-injectable POSIX file layer (see fileio.h). The fault
// control follows a countdown, as SQLite's test file layer does: a test
// counts the operations of a scenario, then fails the 1st, 2nd, ... of them
// in turn and checks that each failure is handled.
#include "kernel/fileio.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ce::kernel::fileio {
namespace {

using ce::sim::FileOp;
constexpr size_t kKinds = size_t(FileOp::Truncate) + 1;

struct Faults {
  std::mutex mutex;
  std::array<uint64_t, kKinds> counts{};
  bool armed = false;
  FileOp op = FileOp::Any;
  uint64_t remaining = 0;  // operations of `op` until the failing one
  int error = 0;
  bool persist = false;
  bool firing = false;     // persistent fault already reached
  bool partial = false;    // a failing write first writes part of its data
};

std::atomic<bool> g_forceWalk{false};

Faults& State() {
  static Faults f;
  return f;
}

// Counts one operation; true when it must fail (errno is then set), with
// *partial set when a write must write part of its data first.
bool Fault(FileOp op, bool* partial = nullptr) {
  Faults& f = State();
  std::lock_guard<std::mutex> lock(f.mutex);
  if (partial) *partial = f.partial;
  ++f.counts[size_t(op)];
  ++f.counts[size_t(FileOp::Any)];
  if (!f.armed || (f.op != FileOp::Any && f.op != op)) return false;
  if (f.firing) {
    errno = f.error;
    return true;
  }
  if (--f.remaining > 0) return false;
  if (f.persist) f.firing = true;
  else f.armed = false;
  errno = f.error;
  return true;
}

int OpenWalk(int rootfd, const char* rel, int flags, mode_t mode) {
  // Component by component, never following a symlink; each component is
  // copied into a buffer of its own room, so the walk costs no heap.
  char part[PATH_MAX];
  int dir = rootfd;
  const char* start = rel;
  for (;;) {
    const char* slash = std::strchr(start, '/');
    size_t length = slash ? size_t(slash - start) : std::strlen(start);
    if (length >= sizeof part) {
      // No host call takes a name this long.
      if (dir != rootfd) ::close(dir);
      errno = ENAMETOOLONG;
      return -1;
    }
    std::memcpy(part, start, length);
    part[length] = '\0';
    if (std::strcmp(part, "..") == 0) {
      if (dir != rootfd) ::close(dir);
      errno = EXDEV;
      return -1;
    }
    if (!slash) {
      int fd = ::openat(dir, length == 0 ? "." : part, flags | O_NOFOLLOW | O_CLOEXEC, mode);
      int saved = errno;
      if (dir != rootfd) ::close(dir);
      errno = saved;
      return fd;
    }
    int next = ::openat(dir, part, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int saved = errno;
    if (dir != rootfd) ::close(dir);
    if (next < 0) {
      errno = saved;
      return -1;
    }
    dir = next;
    start = slash + 1;
  }
}

}  // namespace

int Open(int dirfd, const char* path, int flags, mode_t mode) {
  if (Fault(FileOp::Open)) return -1;
  return ::openat(dirfd, path, flags | O_CLOEXEC, mode);
}

int OpenBeneath(int rootfd, const char* rel, int flags, mode_t mode) {
  if (Fault(FileOp::Open)) return -1;
  if (g_forceWalk) return OpenWalk(rootfd, rel, flags, mode);
  open_how how{};
  how.flags = uint64_t(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd = ::syscall(SYS_openat2, rootfd, *rel ? rel : ".", &how, sizeof how);
  if (fd >= 0 || errno != ENOSYS) return int(fd);
  return OpenWalk(rootfd, rel, flags, mode);
}

ssize_t Read(int fd, void* buffer, size_t n) {
  if (Fault(FileOp::Read)) return -1;
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd, static_cast<char*>(buffer) + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    done += size_t(r);
  }
  return ssize_t(done);
}

namespace {

// The host's write loop: all n bytes (at `offset` unless it is -1), or -1.
ssize_t WriteAll(int fd, const void* buffer, size_t n, off_t offset = -1) {
  size_t done = 0;
  while (done < n) {
    const char* from = static_cast<const char*>(buffer) + done;
    ssize_t r = offset < 0 ? ::write(fd, from, n - done) : ::pwrite(fd, from, n - done, offset + off_t(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) {
      errno = EIO;
      return -1;
    }
    done += size_t(r);
  }
  return ssize_t(done);
}

}  // namespace

ssize_t Write(int fd, const void* buffer, size_t n) {
  bool partial = false;
  if (Fault(FileOp::Write, &partial)) {
    // As a disk that fills up mid-write: the first half lands, then the error.
    if (partial) {
      int saved = errno;
      WriteAll(fd, buffer, n / 2);
      errno = saved;
    }
    return -1;
  }
  return WriteAll(fd, buffer, n);
}

ssize_t WriteAt(int fd, const void* buffer, size_t n, off_t offset) {
  bool partial = false;
  if (Fault(FileOp::Write, &partial)) {
    if (partial) {
      int saved = errno;
      WriteAll(fd, buffer, n / 2, offset);
      errno = saved;
    }
    return -1;
  }
  return WriteAll(fd, buffer, n, offset);
}

int Fsync(int fd) {
  if (Fault(FileOp::Fsync)) return -1;
  return ::fsync(fd);
}

int Close(int fd) {
  if (Fault(FileOp::Close)) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return ::close(fd);
}

int Rename(int olddirfd, const char* oldname, int newdirfd, const char* newname, bool noReplace) {
  if (Fault(FileOp::Rename)) return -1;
  return ::renameat2(olddirfd, oldname, newdirfd, newname, noReplace ? RENAME_NOREPLACE : 0);
}

int Exchange(int dirfd, const char* a, const char* b) {
  if (Fault(FileOp::Rename)) return -1;
  return ::renameat2(dirfd, a, dirfd, b, RENAME_EXCHANGE);
}

int FsyncDir(int dirfd) {
  if (Fault(FileOp::FsyncDir)) return -1;
  return ::fsync(dirfd);
}

int Unlink(int dirfd, const char* name) {
  if (Fault(FileOp::Unlink)) return -1;
  return ::unlinkat(dirfd, name, 0);
}

int MakeDir(int dirfd, const char* name, mode_t mode) {
  if (Fault(FileOp::MakeDir)) return -1;
  return ::mkdirat(dirfd, name, mode);
}

int Stat(int dirfd, const char* name, struct stat* st, int flags) {
  if (Fault(FileOp::Stat)) return -1;
  return ::fstatat(dirfd, name, st, flags);
}

off_t Seek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }

int Truncate(int fd, off_t length) {
  if (Fault(FileOp::Truncate)) return -1;
  return ::ftruncate(fd, length);
}

bool RealPath(const std::string& path, std::string* canonical) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (!r) return false;
  *canonical = r;
  std::free(r);
  return true;
}

DWORD ErrorFromErrno(int err, bool writing) {
  switch (err) {
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case EACCES: case EROFS: case EPERM: case EISDIR: case ENXIO: return ERROR_ACCESS_DENIED;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: case EXDEV: case ELOOP: case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return writing ? ERROR_WRITE_FAULT : ERROR_READ_FAULT;
  }
}

void ForceComponentWalk(bool on) { g_forceWalk = on; }

void ResetCounters() {
  Faults& f = State();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.counts.fill(0);
}

}  // namespace ce::kernel::fileio

namespace ce::sim {

void FailFileOp(FileOp op, uint64_t nth, int error, bool persist) {
  auto& f = ce::kernel::fileio::State();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.armed = nth > 0;
  f.op = op;
  f.remaining = nth;
  f.error = error;
  f.persist = persist;
  f.firing = false;
  f.partial = false;
}

void FailFileWriteShort(uint64_t nth, int error, bool persist) {
  FailFileOp(FileOp::Write, nth, error, persist);
  auto& f = ce::kernel::fileio::State();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.partial = true;
}

void ClearFileFaults() {
  auto& f = ce::kernel::fileio::State();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.armed = false;
  f.firing = false;
}

uint64_t FileOpCount(FileOp op) {
  auto& f = ce::kernel::fileio::State();
  std::lock_guard<std::mutex> lock(f.mutex);
  return f.counts[size_t(op)];
}

}  // namespace ce::sim
