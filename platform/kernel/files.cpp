// The device's files: phone paths opened beneath the device folder (never
// through a symlink or ".." that leads out), regular files only, as handles
// of the shared table. Every operation goes through the counted file layer
// and leaves a Windows error in GetLastError when it fails.
#include <fcntl.h>

#include <cerrno>
#include <mutex>
#include <string_view>

#include "ce/files.h"
#include "kernel/device_folder.h"
#include "kernel/fileio.h"
#include "kernel/handles.h"
#include "kernel/replace_watch.h"

namespace ce::kernel {
namespace {

namespace fio = fileio;

struct FileObject : HandleObject {
  std::mutex mutex;
  int fd;
  bool canRead, canWrite;
  bool save = false;  // the watched save's temporary (replace_watch.h): failures are reported
  FileObject(int f, bool r, bool w) : fd(f), canRead(r), canWrite(w) {}
  bool Close() override {
    std::lock_guard<std::mutex> lock(mutex);
    if (fd < 0) return true;
    int r = fio::Close(fd);
    fd = -1;
    if (r != 0) {
      DWORD error = fio::ErrorFromErrno(errno, true);
      if (save) ReportSaveStep(error);
      SetLastError(error);
    }
    return r == 0;
  }
};

// A failed step of a file that the save watch follows.
DWORD Reported(bool save, DWORD error) {
  if (save) ReportSaveStep(error);
  return error;
}

// An error for a failed open of a folder on the way: a missing or refused
// folder is ERROR_PATH_NOT_FOUND.
DWORD FolderError(int err) {
  DWORD e = fio::ErrorFromErrno(err, false);
  return e == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : e;
}

using ce::device::internal::HostPath;

// Resolves a phone path to its relative host path and opens its folder;
// *name points at the last component inside `rel`. Answers ERROR_SUCCESS
// or the error to report. Costs no heap for a path of fewer than PATH_MAX
// bytes. With `openDir`, the open folder `openFolder`: a path in that same
// folder gets it as *dirfd, with no second open.
// The resolving half of OpenParent: `rel` and *name, no folder opened.
DWORD ResolveParent(LPCWSTR path, HostPath* rel, const char** name) {
  if (!path) return ERROR_INVALID_PARAMETER;
  int root = ce::device::internal::RootFd();
  if (root < 0 || !ce::device::internal::ResolvePhonePath(path, rel)) return ERROR_PATH_NOT_FOUND;
  if (rel->empty()) return ERROR_ACCESS_DENIED;  // the root folder itself
  size_t folder = ce::device::internal::FolderOf(rel->view()).size();
  bool nested = folder < rel->size() && rel->c_str()[folder] == '/';
  *name = rel->c_str() + (nested ? folder + 1 : 0);
  return ERROR_SUCCESS;
}

DWORD OpenParent(LPCWSTR path, HostPath* rel, const char** name, int* dirfd, std::string_view openFolder = {},
                 int openDir = -1) {
  if (DWORD resolved = ResolveParent(path, rel, name); resolved != ERROR_SUCCESS) return resolved;
  int root = ce::device::internal::RootFd();
  size_t folder = ce::device::internal::FolderOf(rel->view()).size();
  bool nested = folder < rel->size() && rel->c_str()[folder] == '/';
  if (openDir >= 0 && ce::device::internal::FolderOf(rel->view()) == openFolder) {
    *dirfd = openDir;
  } else if (!nested) {
    *dirfd = fio::OpenBeneath(root, "", O_RDONLY | O_DIRECTORY);
  } else {
    // The folder is the path cut at its last "/" for the open.
    rel->data()[folder] = '\0';
    *dirfd = fio::OpenBeneath(root, rel->c_str(), O_RDONLY | O_DIRECTORY);
    rel->data()[folder] = '/';
  }
  return *dirfd < 0 ? FolderError(errno) : ERROR_SUCCESS;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// True when `st` is one of the registry's files (a hive or its temporary),
// reached by whatever name: a symlink inside the device folder may lead
// there, and nothing but the registry writes them. An identity check, not a
// file operation of the device, so it is not counted; it costs no heap.
bool IsRegistryFile(int root, const struct stat& st) {
  static const char* const kFiles[] = {
      "registry/HKEY_CLASSES_ROOT.reg",      "registry/HKEY_CURRENT_USER.reg",
      "registry/HKEY_LOCAL_MACHINE.reg",     "registry/HKEY_CLASSES_ROOT.reg.tmp",
      "registry/HKEY_CURRENT_USER.reg.tmp",  "registry/HKEY_LOCAL_MACHINE.reg.tmp",
  };
  for (const char* name : kFiles) {
    struct stat other{};
    if (::fstatat(root, name, &other, AT_SYMLINK_NOFOLLOW) == 0 && other.st_dev == st.st_dev &&
        other.st_ino == st.st_ino)
      return true;
  }
  return false;
}

// True when a file just created under `name` (its last path component)
// could be one of the registry's files: a new file is a new inode, reached
// by no other name, so only these names need the identity check.
bool RegistryFileName(const char* name) {
  std::string_view n(name);
  if (n.ends_with(".tmp")) n.remove_suffix(4);
  return n == "HKEY_CLASSES_ROOT.reg" || n == "HKEY_CURRENT_USER.reg" || n == "HKEY_LOCAL_MACHINE.reg";
}

std::shared_ptr<FileObject> FileOf(HANDLE h) { return LookupHandleAs<FileObject>(h, HandleKind::File); }

}  // namespace
}  // namespace ce::kernel

using namespace ce::kernel;

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD, void*, DWORD dwCreationDisposition, DWORD,
                   HANDLE) {
  bool read = dwDesiredAccess & GENERIC_READ, write = dwDesiredAccess & GENERIC_WRITE;
  int flags = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  int create = 0;
  switch (dwCreationDisposition) {
    case CREATE_NEW: create = O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: create = O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: create = O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!write) return Fail(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
      create = O_TRUNC;
      break;
    default: return Fail(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  }
  HostPath rel;
  const char* name = nullptr;
  int dir = -1;
  // The folder is opened only to tell why a file could not be: a missing
  // folder is ERROR_PATH_NOT_FOUND.
  DWORD parent = ResolveParent(lpFileName, &rel, &name);
  const bool save = write && IsWatchedSaveTemp(rel.view());
  if (parent != ERROR_SUCCESS) return Fail(Reported(save, parent)), INVALID_HANDLE_VALUE;
  auto folderFault = [&]() -> DWORD {
    HostPath again;
    const char* ignored = nullptr;
    DWORD why = OpenParent(lpFileName, &again, &ignored, &dir);
    if (why == ERROR_SUCCESS) fio::Close(dir);
    return why;
  };
  int root = ce::device::internal::RootFd();
  // O_NONBLOCK: opening a FIFO must not wait for its other end. A file
  // opened for writing is never reached through a symlink (a link inside the
  // folder may lead to another of the device's files).
  int base = flags | O_NONBLOCK | (write ? O_NOFOLLOW : 0);
  bool existed = false;
  bool created = false;  // a new file: empty, and no other name leads to it
  int fd;
  // Truncation waits for the checks below, which must see the file whole.
  const bool truncate = create & O_TRUNC;
  create &= ~O_TRUNC;
  if (create & O_CREAT && !(create & O_EXCL)) {
    // Tells an existing file (ERROR_ALREADY_EXISTS) from a new one. The file
    // is most often there (a kept spare): opened first as it is, made only
    // where it is missing, and opened again if another made it meanwhile.
    fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
      fd = fio::OpenBeneath(root, rel.c_str(), base);
      if (fd >= 0) {
        existed = true;
        break;
      }
      if (errno != ENOENT) break;
      fd = fio::OpenBeneath(root, rel.c_str(), base | O_CREAT | O_EXCL, 0644);
      if (fd < 0 && errno != EEXIST) break;
    }
    created = fd >= 0 && !existed;
  } else {
    fd = fio::OpenBeneath(root, rel.c_str(), base | create, 0644);
    created = fd >= 0 && (create & O_EXCL);
  }
  if (fd < 0) {
    int err = errno;
    if (err != EEXIST) {  // the folder's fault first, as if it had been opened first
      if (DWORD why = folderFault(); why != ERROR_SUCCESS) return Fail(Reported(save, why)), INVALID_HANDLE_VALUE;
    }
    if (err == EEXIST) return Fail(Reported(save, ERROR_FILE_EXISTS)), INVALID_HANDLE_VALUE;
    return Fail(Reported(save, fio::ErrorFromErrno(err, write))), INVALID_HANDLE_VALUE;
  }
  struct stat st{};
  if (fio::Stat(fd, "", &st, AT_EMPTY_PATH) != 0 || !S_ISREG(st.st_mode)) {
    DWORD error = S_ISREG(st.st_mode) || st.st_mode == 0 ? fio::ErrorFromErrno(errno, false) : ERROR_ACCESS_DENIED;
    fio::Close(fd);
    return Fail(error), INVALID_HANDLE_VALUE;
  }
  // A file written is reached by its last name without a symlink, and with
  // one link that name is its only one: only a registry file's name can be
  // a registry file (a symlinked folder on the way may still lead there).
  if (write && (st.st_nlink > 1 || (RegistryFileName(name) && IsRegistryFile(root, st)))) {
    fio::Close(fd);
    return Fail(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
  }
  if (truncate && !created && fio::Truncate(fd, 0) != 0) {
    int err = errno;
    fio::Close(fd);
    return Fail(Reported(save, fio::ErrorFromErrno(err, true))), INVALID_HANDLE_VALUE;
  }
  // O_NONBLOCK stays: it has no effect on a regular file's reads and writes.
  auto object = MakeHandleObject<FileObject>(fd, read, write);
  object->save = save;
  HANDLE h = NewHandle(HandleKind::File, std::move(object));
  if (!h) {
    fio::Close(fd);
    return Fail(ERROR_NOT_ENOUGH_MEMORY), INVALID_HANDLE_VALUE;
  }
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead, void*) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto file = FileOf(hFile);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  if (!lpBuffer && nNumberOfBytesToRead) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(file->mutex);
  if (file->fd < 0) return Fail(ERROR_INVALID_HANDLE);
  if (!file->canRead) return Fail(ERROR_ACCESS_DENIED);
  ssize_t n = fio::Read(file->fd, lpBuffer, nNumberOfBytesToRead);
  if (n < 0) return Fail(fio::ErrorFromErrno(errno, false));
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = DWORD(n);
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten,
               void*) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto file = FileOf(hFile);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  if (!lpBuffer && nNumberOfBytesToWrite) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(file->mutex);
  if (file->fd < 0) return Fail(ERROR_INVALID_HANDLE);
  if (!file->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (fio::Write(file->fd, lpBuffer, nNumberOfBytesToWrite) < 0)
    return Fail(Reported(file->save, fio::ErrorFromErrno(errno, true)));
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = nNumberOfBytesToWrite;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE hFile) {
  auto file = FileOf(hFile);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard<std::mutex> lock(file->mutex);
  if (file->fd < 0) return Fail(ERROR_INVALID_HANDLE);
  if (!file->canWrite) return Fail(ERROR_ACCESS_DENIED);
  off_t at = fio::Seek(file->fd, 0, SEEK_CUR);
  if (at < 0 || fio::Truncate(file->fd, at) != 0) return Fail(Reported(file->save, fio::ErrorFromErrno(errno, true)));
  return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto file = FileOf(hFile);
  if (!file) return Fail(ERROR_INVALID_HANDLE), INVALID_SET_FILE_POINTER;
  int whence = dwMoveMethod == FILE_BEGIN ? SEEK_SET : dwMoveMethod == FILE_CURRENT ? SEEK_CUR
               : dwMoveMethod == FILE_END ? SEEK_END : -1;
  if (whence < 0) return Fail(ERROR_INVALID_PARAMETER), INVALID_SET_FILE_POINTER;
  // Without a high part the distance is a signed 32-bit number.
  int64_t distance = lpDistanceToMoveHigh
                         ? int64_t((uint64_t(uint32_t(*lpDistanceToMoveHigh)) << 32) | uint32_t(lDistanceToMove))
                         : int64_t(lDistanceToMove);
  std::lock_guard<std::mutex> lock(file->mutex);
  if (file->fd < 0) return Fail(ERROR_INVALID_HANDLE), INVALID_SET_FILE_POINTER;
  off_t base = fio::Seek(file->fd, 0, whence == SEEK_SET ? SEEK_CUR : whence);
  if (whence == SEEK_SET) base = 0;
  if (base < 0) return Fail(fio::ErrorFromErrno(errno, false)), INVALID_SET_FILE_POINTER;
  // Formed without overflow: base is at most 2^63 - 1 and |distance| < 2^63.
  if ((distance < 0 && uint64_t(-(distance + 1)) + 1 > uint64_t(base)) ||
      (distance > 0 && uint64_t(distance) > uint64_t(INT64_MAX) - uint64_t(base)))
    return Fail(ERROR_NEGATIVE_SEEK), INVALID_SET_FILE_POINTER;
  int64_t target = int64_t(base) + distance;
  if (!lpDistanceToMoveHigh && target > 0xFFFFFFFELL) return Fail(ERROR_INVALID_PARAMETER), INVALID_SET_FILE_POINTER;
  off_t pos = fio::Seek(file->fd, off_t(target), SEEK_SET);
  if (pos < 0) return Fail(fio::ErrorFromErrno(errno, false)), INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = LONG(uint32_t(uint64_t(pos) >> 32));
  SetLastError(ERROR_SUCCESS);
  return DWORD(uint64_t(pos));
}

BOOL FlushFileBuffers(HANDLE hFile) {
  auto file = FileOf(hFile);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard<std::mutex> lock(file->mutex);
  if (file->fd < 0) return Fail(ERROR_INVALID_HANDLE);
  if (fio::Fsync(file->fd) != 0) return Fail(Reported(file->save, fio::ErrorFromErrno(errno, true)));
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
  HostPath rel;
  const char* name = nullptr;
  int dir = -1;
  if (DWORD e = OpenParent(lpFileName, &rel, &name, &dir); e != ERROR_SUCCESS) return Fail(e);
  struct stat st{};
  DWORD error = ERROR_SUCCESS;
  if (fio::Stat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) error = fio::ErrorFromErrno(errno, false);
  else if (S_ISDIR(st.st_mode)) error = ERROR_ACCESS_DENIED;
  else if (fio::Unlink(dir, name) != 0) error = fio::ErrorFromErrno(errno, true);
  fio::Close(dir);
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

namespace {

// The two folders of a move or replacement, opened once; the second is the
// first when both paths are in one folder.
struct MovePaths {
  HostPath fromRel, toRel;
  const char *fromName = nullptr, *toName = nullptr;
  int fromDir = -1, toDir = -1;

  DWORD Open(LPCWSTR from, LPCWSTR to) {
    if (DWORD e = OpenParent(from, &fromRel, &fromName, &fromDir); e != ERROR_SUCCESS) return e;
    std::string_view fromFolder = ce::device::internal::FolderOf(fromRel.view());
    return OpenParent(to, &toRel, &toName, &toDir, fromFolder, fromDir);
  }
  bool SameFolder() const { return toDir == fromDir; }
  // Makes the change durable when asked (one sync for one folder), closes
  // the folders and, for a replacement, tells the save watch the outcome of
  // its save's last step.
  BOOL Finish(DWORD error, bool writeThrough, bool replacement) {
    if (error == ERROR_SUCCESS && writeThrough &&
        (fio::FsyncDir(toDir) != 0 || (!SameFolder() && fio::FsyncDir(fromDir) != 0)))
      error = fio::ErrorFromErrno(errno, true);
    Close();
    if (replacement && IsWatchedSaveTemp(fromRel.view()) && IsWatchedSaveTarget(toRel.view())) ReportSaveStep(error);
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
  }
  void Close() {
    if (fromDir >= 0) fio::Close(fromDir);
    if (toDir >= 0 && !SameFolder()) fio::Close(toDir);
    fromDir = toDir = -1;
  }
};

DWORD RenameError(int err) {
  if (err == EEXIST || err == ENOTEMPTY) return ERROR_ALREADY_EXISTS;
  return err ? fio::ErrorFromErrno(err, true) : ERROR_SUCCESS;
}

}  // namespace

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  MovePaths p;
  if (DWORD e = p.Open(lpExistingFileName, lpNewFileName); e != ERROR_SUCCESS) {
    p.Close();
    return Fail(e);
  }
  bool replace = dwFlags & MOVEFILE_REPLACE_EXISTING;
  int err = 0;
  if (replace) ce::kernel::BeforeReplacement(p.toRel.view(), p.fromDir, p.fromName);
  if (fio::Rename(p.fromDir, p.fromName, p.toDir, p.toName, !replace) != 0) {
    err = errno;
    if (err == EINVAL && !replace) {
      // The file system lacks RENAME_NOREPLACE: check, then rename.
      struct stat st{};
      if (fio::Stat(p.toDir, p.toName, &st, AT_SYMLINK_NOFOLLOW) == 0) err = EEXIST;
      else if (fio::Rename(p.fromDir, p.fromName, p.toDir, p.toName, false) == 0) err = 0;
      else err = errno;
    }
  }
  return p.Finish(RenameError(err), dwFlags & MOVEFILE_WRITE_THROUGH, replace);
}

BOOL ReplaceFileW(LPCWSTR lpReplacedFileName, LPCWSTR lpReplacementFileName, LPCWSTR lpBackupFileName,
                  DWORD dwReplaceFlags, void*, void*) {
  MovePaths p;
  if (DWORD e = p.Open(lpReplacementFileName, lpReplacedFileName); e != ERROR_SUCCESS) {
    p.Close();
    return Fail(e);
  }
  bool keep = false;
  if (lpBackupFileName) {
    HostPath backup;
    keep = ce::device::internal::ResolvePhonePath(lpBackupFileName, &backup) && backup.view() == p.fromRel.view();
    if (!keep || !p.SameFolder()) {
      p.Close();
      return Fail(ERROR_INVALID_PARAMETER);
    }
  }
  ce::kernel::BeforeReplacement(p.toRel.view(), p.fromDir, p.fromName);
  int err = -1;
  // ENOENT: no replaced file yet (or no replacement: the rename says so);
  // EINVAL: a file system that cannot exchange names.
  if (keep && fio::Exchange(p.fromDir, p.fromName, p.toName) == 0) err = 0;
  else if (keep && errno != ENOENT && errno != EINVAL && errno != ENOSYS) err = errno;
  if (err < 0) err = fio::Rename(p.fromDir, p.fromName, p.toDir, p.toName, false) == 0 ? 0 : errno;
  return p.Finish(RenameError(err), dwReplaceFlags & REPLACEFILE_WRITE_THROUGH, true);
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, void*) {
  HostPath rel;
  const char* name = nullptr;
  int dir = -1;
  if (DWORD e = OpenParent(lpPathName, &rel, &name, &dir); e != ERROR_SUCCESS)
    return Fail(e == ERROR_ACCESS_DENIED ? ERROR_ALREADY_EXISTS : e);
  DWORD error = ERROR_SUCCESS;
  if (fio::MakeDir(dir, name, 0755) != 0) error = fio::ErrorFromErrno(errno, true);
  fio::Close(dir);
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}
