// Whole-file replacement of the meter's own small outputs, through the
// platform's save recipe.
#include "host/figures/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "ce/save_file.h"

namespace figures {
namespace {

// The last component of `path`.
const char* NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

bool ReplaceWhole(const std::string& temp, const std::string& path, std::string_view text, std::string* error) {
  const char* name = nullptr;
  int dir = ce::save::OpenFolderOf(path.c_str(), &name);
  int err = dir < 0 ? errno : ce::save::ReplaceWholeVia(dir, NameOf(temp), name, text, false, nullptr);
  if (dir >= 0) ::close(dir);
  if (err) *error = path + ": " + std::strerror(err);
  return err == 0;
}

ReplacedFile::~ReplacedFile() { Forget(); }

void ReplacedFile::Forget() {
  if (current_.fd >= 0) ::close(current_.fd);
  if (spare_.fd >= 0) ::close(spare_.fd);
  if (dir_ >= 0) ::close(dir_);
  current_ = spare_ = Held{};
  dir_ = -1;
}

void ReplacedFile::Close() {
  if (spare_.fd >= 0 && dir_ >= 0) ::unlinkat(dir_, NameOf(temp_), 0);
  Forget();
}

bool ReplacedFile::Exchange(std::string_view text) {
  const char* spareName = NameOf(temp_);
  if (spare_.fd < 0) spare_.fd = ce::save::MakeAnew(dir_, spareName), spare_.ino = 0;
  if (spare_.fd < 0) return false;
  struct stat st {};
  if (spare_.ino == 0) {  // learnt once of each file, then known by its descriptor
    if (::fstat(spare_.fd, &st) != 0) return false;
    spare_.dev = st.st_dev, spare_.ino = st.st_ino;
  }
  // The spare must still be a plain file of one name, the one it was made
  // under: what trades names with the file is what was written here. One
  // look at the name tells it all of the file it names.
  if (::fstatat(dir_, spareName, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_ino != spare_.ino ||
      st.st_dev != spare_.dev || !S_ISREG(st.st_mode) || st.st_nlink != 1)
    return false;
  if (ce::save::RewriteInPlace(spare_.fd, text, st.st_size > off_t(text.size())) != 0) return false;
  if (int err = ce::save::Exchange(dir_, spareName, NameOf(path_)); err != 0) {
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) noExchange_ = true;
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
  if (!noExchange_ && current_.fd >= 0 && dir_ >= 0 && Exchange(text)) return true;
  // The first write, or one that could not exchange: a whole replacement
  // through a temporary made anew, whose file is kept open for the
  // exchanges after it (never opened again by its name).
  Forget();
  const char* name = nullptr;
  dir_ = ce::save::OpenFolderOf(path_.c_str(), &name);
  int err = dir_ < 0 ? errno : 0;
  bool replaced = false;
  if (!err)
    err = ce::save::ReplaceWholeVia(dir_, NameOf(temp_), name, text, false, &replaced,
                                    noExchange_ ? nullptr : &current_.fd);
  if (err && !replaced) {
    *error = path_ + ": " + std::strerror(err);
    return false;
  }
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
    // Made anew through the save recipe, and kept open from its temporary:
    // never opened again by its name.
    const char* name = nullptr;
    int dir = ce::save::OpenFolderOf(path.c_str(), &name);
    bool replaced = false;
    int err = dir < 0 ? errno : ce::save::ReplaceWholeVia(dir, NameOf(temp), name, text, false, &replaced, &fd_);
    if (dir >= 0) ::close(dir);
    if (err && !replaced) {
      *error = path + ": " + std::strerror(err);
      return false;
    }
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
  if (int err = ce::save::RewriteInPlace(fd_, held_, false); err != 0) {
    *error = path + ": " + std::strerror(err);
    held_.clear();
    return false;
  }
  length_ = held_.size();
  return true;
}

bool ReadSettled(const std::string& path, std::string* text) {
  return ReadSettled([&](std::string* out) { return ReadOnce(path, out); }, text);
}

bool ReadSettled(const std::function<bool(std::string*)>& read, std::string* text) {
  std::string again;
  if (!read(text)) return false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (!read(&again)) return false;
    if (again == *text) return true;
    text->swap(again);
  }
  return false;
}

}  // namespace figures
