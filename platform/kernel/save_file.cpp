// The save recipe (ce/save_file.h) over the counted file layer.
#include "ce/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "kernel/fileio.h"
#include "kernel/save_hook.h"

namespace ce::save {
namespace {

namespace fio = ce::kernel::fileio;

// Tries to make the temporary this many times: each try first unlinks what
// holds its name, so only a writer racing to plant a name again and again
// can make the replacement fail (and never write through what it plants).
constexpr int kMakeTries = 8;

int ReplaceVia(int dirfd, const char* temp, const char* name, std::string_view bytes, bool durable, bool* replaced,
               int* keep, int mode, internal::BeforeRename before, void* context) {
  if (*name == '\0' || *temp == '\0') return EINVAL;
  int fd = MakeAnew(dirfd, temp);
  if (fd < 0) return errno;
  int err = mode >= 0 && ::fchmod(fd, mode_t(mode) & 07777) != 0 ? errno : 0;
  if (!err && (fio::Write(fd, bytes.data(), bytes.size()) < 0 || (durable && fio::Fsync(fd) != 0))) err = errno;
  if (!keep && fio::Close(fd) != 0 && !err) err = errno;
  if (!err && before) before(context, dirfd, temp);
  if (!err && fio::Rename(dirfd, temp, dirfd, name, false) != 0) err = errno;
  if (err) {
    if (keep) fio::Close(fd);
    fio::Unlink(dirfd, temp);
    return err;
  }
  if (replaced) *replaced = true;
  if (keep) *keep = fd;
  if (durable && fio::FsyncDir(dirfd) != 0) return errno;
  return 0;
}

}  // namespace

int MakeAnew(int dirfd, const char* temp) {
  for (int attempt = 0;; ++attempt) {
    int fd = fio::Open(dirfd, temp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0644);
    if (fd >= 0 || errno != EEXIST || attempt + 1 == kMakeTries) return fd;
    // A leftover or a planted name: unlinking removes the name only, never
    // what a link leads to.
    if (fio::Unlink(dirfd, temp) != 0 && errno != ENOENT) return -1;
  }
}

int OpenFolderOf(const char* path, const char** name) {
  const char* slash = std::strrchr(path, '/');
  *name = slash ? slash + 1 : path;
  if (!slash) return fio::Open(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY);
  char folder[PATH_MAX];
  size_t length = slash == path ? 1 : size_t(slash - path);
  if (length >= sizeof folder) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(folder, path, length);
  folder[length] = '\0';
  return fio::Open(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY);
}

int ReplaceWhole(int dirfd, const char* name, std::string_view bytes, bool durable, bool* replaced) {
  return internal::ReplaceWholeThen(dirfd, name, bytes, durable, replaced, nullptr, nullptr);
}

int internal::ReplaceWholeThen(int dirfd, const char* name, std::string_view bytes, bool durable, bool* replaced,
                               BeforeRename before, void* context) {
  if (replaced) *replaced = false;
  char temp[PATH_MAX];
  size_t length = std::strlen(name), suffix = std::strlen(kTemporarySuffix);
  if (length == 0) return EINVAL;
  if (length + suffix >= sizeof temp) return ENAMETOOLONG;
  std::memcpy(temp, name, length);
  std::memcpy(temp + length, kTemporarySuffix, suffix + 1);
  return ReplaceVia(dirfd, temp, name, bytes, durable, replaced, nullptr, -1, before, context);
}

int ReplaceWholeVia(int dirfd, const char* temp, const char* name, std::string_view bytes, bool durable,
                    bool* replaced, int* keep, int mode) {
  if (replaced) *replaced = false;
  return ReplaceVia(dirfd, temp, name, bytes, durable, replaced, keep, mode, nullptr, nullptr);
}

int ReplaceWholeAt(const char* path, std::string_view bytes, bool durable, bool* replaced) {
  if (replaced) *replaced = false;
  const char* name = nullptr;
  int dir = OpenFolderOf(path, &name);
  if (dir < 0) return errno;
  int err = ReplaceWhole(dir, name, bytes, durable, replaced);
  fio::Close(dir);
  return err;
}

int CheckOwn(int fd, off_t* size) {
  struct stat st{};
  if (fio::Stat(fd, "", &st, AT_EMPTY_PATH) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (st.st_nlink != 1) return EMLINK;
  if (size) *size = st.st_size;
  return 0;
}

int OpenOwn(int dirfd, const char* name, int flags, mode_t mode) {
  // O_NONBLOCK: a FIFO planted at the name must not block the open.
  int fd = fio::Open(dirfd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) return -1;
  int err = CheckOwn(fd);
  if (err == 0 && !(flags & O_NONBLOCK)) err = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? 0 : errno;
  if (err) {
    fio::Close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

int RewriteInPlace(int fd, std::string_view bytes, bool cut) {
  if (fio::WriteAt(fd, bytes.data(), bytes.size(), 0) < 0) return errno;
  if (cut && fio::Truncate(fd, off_t(bytes.size())) != 0) return errno;
  return 0;
}

int Append(int fd, std::string_view bytes) {
  if (fio::Seek(fd, 0, SEEK_END) < 0) return errno;
  return fio::Write(fd, bytes.data(), bytes.size()) < 0 ? errno : 0;
}

int Exchange(int dirfd, const char* a, const char* b) { return fio::Exchange(dirfd, a, b) == 0 ? 0 : errno; }

}  // namespace ce::save
