// One program at a time on a device folder: two hosts on the same folder
// would each save their own counters over the other's. The lock is held
// for the life of the process; the kernel lets it go when the process ends,
// however it ends, so a lock left by a dead process never blocks.
#pragma once

#include <string>

namespace today {

// The lock file, beside the device's own folders: the holder's pid. The
// lock itself is on the folder, so the file's removal or replacement (by a
// link, a FIFO) lets no second instance in.
inline constexpr const char* kInstanceLockName = ".norvane.lock";
inline constexpr const char* kInstanceLockTemporary = ".norvane.lock.tmp";

// Takes the lock of the device folder `root` (made when missing) for the
// rest of the process and records this process's pid in the lock file. False, with
// *error naming the folder and the running instance's pid, when another
// process holds it; false with the reason when the lock cannot be made.
// Taking it again in the same process succeeds.
bool LockDeviceFolder(const std::string& root, std::string* error);

// The holder's note beside its pid in the lock file (one line after it;
// empty: none), rewritten in place: the pid's first block is the file's
// own, so it is written on a full disk too. Nothing without the lock.
void NoteInLockFile(const std::string& note);

}  // namespace today
