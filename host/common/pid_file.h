// The running norvane-today of a device folder, found through the pid that
// the instance lock's file holds (instance_lock.h), so that `norvane config`
// can ask it for a settings reload.
#pragma once

#include <sys/types.h>

#include <string>

namespace today {

// The pid of the norvane-today that runs on `root`: the lock file's pid when
// that process is alive and is a norvane-today, else the holder of the
// folder's lock as the kernel lists it (a lock file removed or replaced); 0
// otherwise (no meter, a stale file left by a crash, a pid reused by
// another program).
pid_t RunningTodayPid(const std::string& root);
// The note the running norvane-today keeps beside its pid (a failing
// counter save); empty when there is none or no meter runs.
std::string RunningTodayNote(const std::string& root);

// The pid the lock file of `root` tells (a plain file holding one number);
// 0 for anything else. Never blocks.
pid_t PidInLockFile(const std::string& root);

}  // namespace today
