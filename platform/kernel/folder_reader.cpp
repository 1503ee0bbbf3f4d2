// The read-only reader of a device folder (see ce/folder_reader.h). It opens
// the folder once and every file beneath it through the file layer, without
// a write, a lock, a temporary or a copy; the hives are parsed by the same
// code that loads them at boot.
#include "ce/folder_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ce/registry.h"
#include "kernel/device_folder.h"
#include "kernel/fileio.h"
#include "kernel/reg_file.h"

namespace ce::reader {
namespace fio = ce::kernel::fileio;

namespace {

// More than any hive of the meter's holds; a larger file is refused whole.
constexpr size_t kMaxHiveBytes = size_t(16) << 20;

struct HiveName {
  HKEY root;
  const char* name;
};
constexpr HiveName kHives[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
};
constexpr size_t kHiveCount = sizeof kHives / sizeof kHives[0];

int HiveIndex(HKEY root) {
  for (size_t i = 0; i < kHiveCount; ++i)
    if (kHives[i].root == root) return int(i);
  return -1;
}

// A key path folded and without empty components, as the hive keeps it.
std::u16string KeyPath(std::u16string_view path) {
  return ce::kernel::FoldCase(ce::kernel::NormaliseKeyPath(path));
}

const char* KindOf(mode_t mode) {
  return S_ISDIR(mode) ? "a folder" : S_ISFIFO(mode) ? "a FIFO" : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                                                                  : "a special file";
}

std::string Size(size_t bytes) {
  return bytes >= (size_t(1) << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

// A file that was replaced or written while it was read is read again, at
// most this many times in all.
constexpr int kReadAttempts = 4;

bool SameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether what was read from `fd` (whose stat at the open was `opened`) is
// one whole version still under its name `rel`: the file still has that
// name and was not written, cut or renamed (its change time) meanwhile. A
// writer that trades names with a kept spare writes over a file a reader
// may still hold open, so a name's old file can change under a reader.
bool Settled(int rootFd, const char* rel, int fd, const struct stat& opened) {
  struct stat now{}, named{};
  if (fio::Stat(fd, "", &now, AT_EMPTY_PATH) != 0 || fio::Stat(rootFd, rel, &named, 0) != 0)
    return false;
  return named.st_dev == now.st_dev && named.st_ino == now.st_ino && now.st_size == opened.st_size &&
         SameTime(now.st_ctim, opened.st_ctim) && SameTime(now.st_mtim, opened.st_mtim);
}

}  // namespace

struct FolderReader::Hives {
  bool loaded[kHiveCount] = {};
  ce::kernel::Hive hive[kHiveCount];
};

FolderReader::FolderReader() : hives_(std::make_unique<Hives>()) {}

FolderReader::~FolderReader() {
  if (fd_ >= 0) fio::Close(fd_);
}

const std::string& FolderReader::Root() const { return root_; }

bool FolderReader::NamesFile(std::u16string_view phonePath) {
  std::string rel;
  return ce::device::internal::ResolvePhonePath(phonePath, &rel) && !rel.empty();
}

bool FolderReader::Open(const std::string& root, std::string* error) {
  if (fd_ >= 0) fio::Close(fd_), fd_ = -1;
  root_.clear();
  *hives_ = Hives{};
  int fd = fio::Open(AT_FDCWD, root.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    *error = errno == ENOENT || errno == ENOTDIR
                 ? "no device folder at " + root + " (norvane-today makes it at its first start)"
                 : root + ": " + std::strerror(errno);
    return false;
  }
  std::string resolved;
  if (!fio::RealPath(root, &resolved)) resolved = root;
  fd_ = fd;
  root_ = resolved;
  return true;
}

FileRead FolderReader::ReadOnce(std::u16string_view phonePath, size_t maxBytes, std::string* bytes,
                                std::string* error, bool prefix, bool* settled) const {
  *settled = true;
  bytes->clear();
  std::string rel;
  if (fd_ < 0) {
    *error = "no device folder is open";
    return FileRead::Failed;
  }
  if (!ce::device::internal::ResolvePhonePath(phonePath, &rel) || rel.empty()) {
    *error = "the path is not a file's path in the device folder " + root_;
    return FileRead::Refused;
  }
  const std::string path = root_ + "/" + rel;
  // Never blocks: a FIFO opens at once and is refused below.
  int fd = fio::OpenBeneath(fd_, rel.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return FileRead::Absent;
    bool out = errno == EXDEV || errno == ELOOP;
    *error = out ? path + " leads out of the device folder" : path + ": " + std::strerror(errno);
    return out ? FileRead::Refused : FileRead::Failed;
  }
  struct stat st {};
  FileRead result = FileRead::Read;
  if (fio::Stat(fd, "", &st, AT_EMPTY_PATH) != 0) {
    *error = path + ": " + std::strerror(errno), result = FileRead::Failed;
  } else if (!S_ISREG(st.st_mode)) {
    *error = path + " is " + KindOf(st.st_mode) + ", not a regular file", result = FileRead::Refused;
  } else if (uint64_t(st.st_size) > maxBytes && !prefix) {
    *error = path + " is larger than " + Size(maxBytes), result = FileRead::Refused;
  }
  char chunk[8192];
  while (result == FileRead::Read && bytes->size() < maxBytes) {
    ssize_t n = fio::Read(fd, chunk, std::min(sizeof chunk, maxBytes + 1 - bytes->size()));
    if (n < 0) {
      *error = path + ": " + std::strerror(errno), result = FileRead::Failed;
    } else if (n == 0) {
      break;
    } else {
      bytes->append(chunk, size_t(n));
    }
  }
  // It grew while it was read.
  if (result == FileRead::Read && bytes->size() > maxBytes) {
    if (prefix) {
      bytes->resize(maxBytes);
    } else {
      *error = path + " is larger than " + Size(maxBytes), result = FileRead::Refused;
    }
  }
  if (result == FileRead::Read && !Settled(fd_, rel.c_str(), fd, st)) {
    *settled = false;
    *error = path + " kept changing while it was read";
  }
  fio::Close(fd);
  if (result != FileRead::Read) bytes->clear();
  return result;
}

FileRead FolderReader::ReadFile(std::u16string_view phonePath, size_t maxBytes, std::string* bytes,
                                std::string* error, bool prefix) const {
  for (int attempt = 1;; ++attempt) {
    bool settled = true;
    FileRead result = ReadOnce(phonePath, maxBytes, bytes, error, prefix, &settled);
    if (settled) return result;
    if (attempt == kReadAttempts) {
      bytes->clear();
      return FileRead::Failed;
    }
  }
}

bool FolderReader::LoadHive(HKEY root, std::string* error) {
  int i = HiveIndex(root);
  if (i < 0) {
    *error = "no such hive";
    return false;
  }
  const std::string name = kHives[i].name;
  std::u16string phonePath = u"registry\\";
  for (char c : name) phonePath.push_back(char16_t(c));
  phonePath += u".reg";
  std::string text;
  ce::kernel::Hive& hive = hives_->hive[i];
  hives_->loaded[i] = false;
  switch (ReadFile(phonePath, kMaxHiveBytes, &text, error)) {
    case FileRead::Absent:
      hive.keys.clear();
      ce::kernel::AddKey(&hive, u"");
      hives_->loaded[i] = true;
      return true;
    case FileRead::Read: break;
    default: *error = "cannot read the hive: " + *error; return false;
  }
  std::string why;
  if (!ce::kernel::ParseHive(text, name, &hive, &why)) {
    *error = root_ + "/registry/" + name + ".reg: " + why;
    return false;
  }
  hives_->loaded[i] = true;
  return true;
}

bool FolderReader::HasKey(HKEY root, std::u16string_view key) const {
  int i = HiveIndex(root);
  return i >= 0 && hives_->loaded[i] && hives_->hive[i].keys.count(KeyPath(key)) != 0;
}

LONG FolderReader::QueryValue(HKEY root, std::u16string_view key, std::u16string_view name, BYTE* data,
                              DWORD* size, DWORD* type) const {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  int i = HiveIndex(root);
  if (i < 0 || !hives_->loaded[i]) return ERROR_FILE_NOT_FOUND;
  auto it = hives_->hive[i].keys.find(KeyPath(key));
  if (it == hives_->hive[i].keys.end()) return ERROR_FILE_NOT_FOUND;
  const ce::kernel::RegValue* v = ce::kernel::FindValue(&it->second, std::u16string(name));
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  DWORD needed = DWORD(v->data.size());
  if (data && size && needed > *size) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data && needed) std::memcpy(data, v->data.data(), needed);
  if (size) *size = needed;
  return ERROR_SUCCESS;
}

}  // namespace ce::reader
