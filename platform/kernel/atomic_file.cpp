// Atomic replacement and whole reads of small files beneath the device
// folder, through the counted file layer.
#include "kernel/atomic_file.h"

#include <fcntl.h>

#include <cerrno>

#include "kernel/device_folder.h"
#include "kernel/fileio.h"
#include "kernel/replace_watch.h"
#include "kernel/save_hook.h"

namespace ce::kernel {

namespace fio = fileio;

namespace {

struct Target {
  const std::string& folder;
  const std::string& name;
};

void WatchRename(void* context, int dirfd, const char* temp) {
  auto* target = static_cast<Target*>(context);
  BeforeReplacement(target->folder, target->name, dirfd, temp);
}

}  // namespace

int ReplaceFileAtomically(const std::string& folder, const std::string& name, const std::string& bytes,
                          bool* replaced) {
  *replaced = false;
  int root = ce::device::internal::RootFd();
  if (root < 0) return EBADF;
  int dir = fio::OpenBeneath(root, folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0) return errno;
  Target target{folder, name};
  int err = ce::save::internal::ReplaceWholeThen(dir, name.c_str(), bytes, true, replaced, WatchRename, &target);
  fio::Close(dir);
  return err;
}

void RemoveStaleTemporary(const std::string& folder, const std::string& name) {
  int root = ce::device::internal::RootFd();
  if (root < 0) return;
  // The folder is one the device made itself (never a symlink), so the
  // relative unlink stays beneath the device folder.
  std::string temp = folder + "/" + name + ".tmp";
  fio::Unlink(root, temp.c_str());
}

int ReadWholeFile(const std::string& rel, std::string* bytes) {
  int root = ce::device::internal::RootFd();
  if (root < 0) return EBADF;
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before the type check below could
  // reject it.
  int fd = fio::OpenBeneath(root, rel.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st{};
  int err = 0;
  if (fio::Stat(fd, "", &st, AT_EMPTY_PATH) != 0) err = errno;
  else if (!S_ISREG(st.st_mode)) err = EINVAL;
  // The early returns above leave *bytes as it was; a read error later leaves the part read so
  // far.
  bytes->clear();
  char chunk[8192];
  // Short reads are fine, since only 0 ends the loop: 10000 bytes may come as 8192, 1808, then 0.
  while (!err) {
    ssize_t n = fio::Read(fd, chunk, sizeof chunk);
    if (n < 0) err = errno;
    else if (n == 0) break;
    else bytes->append(chunk, size_t(n));
  }
  fio::Close(fd);
  return err;
}

}  // namespace ce::kernel
