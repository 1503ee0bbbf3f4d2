// The one way the programs write a file: whole replacement (made durable or
// not), rewriting in place, and appending, all through the platform's
// counted, fault-injectable file layer. Every file the device and the hosts
// write goes through these calls, so that no file they write can be turned
// into a write of some other file:
// - a temporary is always made anew, exclusively and never through a
//   symlink (O_CREAT|O_EXCL|O_NOFOLLOW); whatever already has its name (a
//   dead writer's leftover, a planted link) is unlinked, never opened;
// - a file rewritten or appended in place is opened without following a
//   symlink and must be a regular file of one name (st_nlink == 1), checked
//   on the open descriptor.
// Calls answer 0 or the errno of the failed step; nothing allocates on the
// heap unless a path is longer than PATH_MAX.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace ce::save {

// The temporary beside `name` that a whole replacement writes: name + ".tmp".
inline constexpr const char* kTemporarySuffix = ".tmp";

// Replaces `name` in the open folder `dirfd` with `bytes`: the bytes go to a
// temporary made anew beside it, which is then renamed over the name. With
// `durable`, the temporary is fsynced before the rename and the folder after
// it, so a crash or power loss leaves the old version or the new one. On
// failure the temporary is gone; *replaced (when given) says whether `name`
// already holds the new bytes (only the folder's fsync failed).
int ReplaceWhole(int dirfd, const char* name, std::string_view bytes, bool durable, bool* replaced = nullptr);
// The same for a host path ("folder/name"; a bare name is in the current
// folder).
int ReplaceWholeAt(const char* path, std::string_view bytes, bool durable, bool* replaced = nullptr);
// ReplaceWhole through the temporary `temp` of the same folder; with `keep`,
// the new file stays open (read and write) as *keep once it has the name
// (whenever *replaced is true). The new file's permission bits are `mode`
// exactly when it is given (0 and above), else 0644 less the umask.
int ReplaceWholeVia(int dirfd, const char* temp, const char* name, std::string_view bytes, bool durable,
                    bool* replaced, int* keep = nullptr, int mode = -1);

// Makes `temp` in `dirfd` anew and opens it for reading and writing: made
// exclusively, never through a symlink; a name already there is unlinked
// first (a few times at most). The descriptor, or -1 with errno.
int MakeAnew(int dirfd, const char* temp);
// Opens the folder of the host path `path` (the current folder for a bare
// name) and points *name at the path's last component. The descriptor, or
// -1 with errno.
int OpenFolderOf(const char* path, const char** name);

// Opens `name` in `dirfd` for writing in place (`flags`: O_WRONLY or O_RDWR,
// with O_CREAT or O_APPEND as needed; O_NOFOLLOW and O_CLOEXEC are added).
// Answers the descriptor, or -1 with errno: ELOOP for a symlink, EINVAL for
// what is not a regular file, EMLINK for a file with a second name.
int OpenOwn(int dirfd, const char* name, int flags, mode_t mode = 0644);
// 0 when the open `fd` is a regular file of one name (EINVAL, EMLINK
// otherwise; the errno of a failed fstat). *size, when given, is its length.
int CheckOwn(int fd, off_t* size = nullptr);
// Writes `bytes` over the start of `fd` in one call, then (with `cut`) cuts
// the file to their length; a reader sees the old text or the new one only
// where the write is not split (small files of one page).
int RewriteInPlace(int fd, std::string_view bytes, bool cut);
// Appends `bytes` at the end of `fd`.
int Append(int fd, std::string_view bytes);

// Swaps the names `a` and `b` in `dirfd` in one step (both must exist);
// EINVAL or ENOSYS where the file system cannot.
int Exchange(int dirfd, const char* a, const char* b);

}  // namespace ce::save
