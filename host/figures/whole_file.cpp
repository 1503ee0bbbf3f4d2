// Whole-file replacement of the meter's own small outputs.
#include "host/figures/whole_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace figures {
namespace {

bool WriteAll(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool PwriteAll(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool ReplaceWhole(const std::string& temp, const std::string& path, std::string_view text, std::string* error) {
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = temp + ": " + std::strerror(errno);
    return false;
  }
  int saved = WriteAll(fd, text) ? 0 : errno ? errno : EIO;
  if (::close(fd) != 0 && !saved) saved = errno;
  if (!saved && ::rename(temp.c_str(), path.c_str()) != 0) saved = errno;
  if (saved) {
    ::unlink(temp.c_str());
    *error = path + ": " + std::strerror(saved);
    return false;
  }
  return true;
}

ReplacedFile::~ReplacedFile() { Forget(); }

void ReplacedFile::Forget() {
  if (current_ >= 0) ::close(current_);
  if (spare_ >= 0) ::close(spare_);
  current_ = spare_ = -1;
}

void ReplacedFile::Close() {
  if (spare_ >= 0) ::unlink(temp_.c_str());
  Forget();
}

bool ReplacedFile::OpenSpare() {
  if (spare_ >= 0) return true;
  for (int attempt = 0; attempt < 2 && spare_ < 0; ++attempt) {
    spare_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (spare_ < 0 && errno == EEXIST) ::unlink(temp_.c_str());  // a dead writer's
  }
  return spare_ >= 0;
}

bool ReplacedFile::Exchange(std::string_view text) {
  if (!OpenSpare()) return false;
  // The spare must still be a plain file of one name, the one it was made
  // under: what trades names with the file is what was written here.
  struct stat own {}, named {};
  if (::fstat(spare_, &own) != 0 || !S_ISREG(own.st_mode) || own.st_nlink != 1 ||
      ::fstatat(AT_FDCWD, temp_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != own.st_ino ||
      named.st_dev != own.st_dev)
    return false;
  if (!PwriteAll(spare_, text)) return false;
  if (own.st_size > off_t(text.size()) && ::ftruncate(spare_, off_t(text.size())) != 0) return false;
  if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) noExchange_ = true;
    return false;
  }
  std::swap(current_, spare_);
  return true;
}

bool ReplacedFile::Write(const std::string& temp, const std::string& path, std::string_view text,
                         std::string* error) {
  if (temp != temp_ || path != path_) {
    Forget();
    temp_.assign(temp);
    path_.assign(path);
  }
  if (!noExchange_ && current_ >= 0 && Exchange(text)) return true;
  // The first write, or one that could not exchange: a whole replacement,
  // whose file is kept open for the exchanges after it. The temporary's
  // name goes first, so a file given a second name is not written through.
  Forget();
  ::unlink(temp_.c_str());
  if (!ReplaceWhole(temp_, path_, text, error)) return false;
  if (!noExchange_) current_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  return true;
}

}  // namespace figures


namespace figures {
namespace {

bool ReadOnce(const std::string& path, std::string* text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  text->clear();
  char chunk[4096];
  while (ok && text->size() < (1u << 20)) {  // the meter's files are small
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text->append(chunk, size_t(n));
  }
  ::close(fd);
  return ok;
}

}  // namespace

RewrittenFile::~RewrittenFile() { Close(); }

void RewrittenFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RewrittenFile::Write(const std::string& temp, const std::string& path, std::string_view text, bool check,
                          std::string* error) {
  if (path != path_) {
    Close();
    path_.assign(path);
  }
  if (fd_ >= 0 && check) {
    // Still the file at its name, of that name alone: else it was removed,
    // replaced, moved or given a second name, and is made anew.
    struct stat st {};
    if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_ino != ino_ || st.st_dev != dev_ ||
        st.st_nlink != 1)
      Close();
  }
  if (fd_ < 0) {
    ::unlink(temp.c_str());
    if (!ReplaceWhole(temp, path, text, error)) return false;
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) ino_ = st.st_ino, dev_ = st.st_dev;
    held_.assign(text);
    length_ = text.size();
    return true;
  }
  held_.assign(text);
  if (held_.size() < length_) {
    size_t at = !held_.empty() && held_.back() == '\n' ? held_.size() - 1 : held_.size();
    held_.insert(at, length_ - held_.size(), ' ');
  }
  if (!PwriteAll(fd_, held_)) {
    *error = path + ": " + std::strerror(errno ? errno : EIO);
    held_.clear();
    return false;
  }
  length_ = held_.size();
  return true;
}

bool ReadSettled(const std::string& path, std::string* text) {
  std::string again;
  if (!ReadOnce(path, text)) return false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (!ReadOnce(path, &again)) return false;
    if (again == *text) return true;
    text->swap(again);
  }
  return false;
}

}  // namespace figures
