// The one POSIX file layer of the platform. Every file operation of the
// device (registry hives, files, streams, the device folder) goes through
// these calls, which count each operation and fail the one that the
// simulation's fault control names (ce::sim::FailFileOp), a write possibly
// after writing part of its data (ce::sim::FailFileWriteShort).
//
// Calls answer as POSIX does: -1 with errno on failure.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "ce/device.h"
#include "ce/types.h"

namespace ce::kernel::fileio {

int Open(int dirfd, const char* path, int flags, mode_t mode = 0);
// Opens `rel` (a relative path of "/"-separated components) beneath the
// folder `rootfd` without ever resolving outside it: a ".." or a symlink
// that leads out fails with EXDEV or ELOOP. O_CLOEXEC is always added.
// Costs no heap.
int OpenBeneath(int rootfd, const char* rel, int flags, mode_t mode = 0);
// Reads up to n bytes (fewer only at end of file).
ssize_t Read(int fd, void* buffer, size_t n);
// Writes all n bytes or fails; a failed write may have written a part.
ssize_t Write(int fd, const void* buffer, size_t n);
// The same at `offset` (a pwrite; counted as a write).
ssize_t WriteAt(int fd, const void* buffer, size_t n, off_t offset);
int Fsync(int fd);
// Releases the descriptor in every case; -1 reports a failure to close.
int Close(int fd);
// With noReplace, fails with EEXIST when the target exists.
int Rename(int olddirfd, const char* oldname, int newdirfd, const char* newname, bool noReplace);
// Swaps two names of one folder in one step (counted as a rename).
int Exchange(int dirfd, const char* a, const char* b);
int FsyncDir(int dirfd);
int Unlink(int dirfd, const char* name);
int MakeDir(int dirfd, const char* name, mode_t mode);
int Stat(int dirfd, const char* name, struct stat* st, int flags);
// Cuts (or extends) a file to `length`.
int Truncate(int fd, off_t length);
// Not counted: moving the file position and canonical host paths.
off_t Seek(int fd, off_t offset, int whence);
bool RealPath(const std::string& path, std::string* canonical);

// The Windows error for an errno of a failed operation; `writing` chooses
// between ERROR_WRITE_FAULT and ERROR_READ_FAULT for the rest.
DWORD ErrorFromErrno(int err, bool writing);

// Makes OpenBeneath walk the path component by component (O_NOFOLLOW) as
// it does on kernels without openat2, so tests can check that way too.
void ForceComponentWalk(bool on);

// Resets the counters (device boot); an armed fault stays armed, so a test
// can fail the boot itself.
void ResetCounters();

}  // namespace ce::kernel::fileio
