// The pid file of a running norvane-today in its device folder
// (<root>/norvane-today.pid), through which `norvane config` finds it to ask
// for a settings reload.
#pragma once

#include <sys/types.h>

#include <string>

namespace today {

inline constexpr const char* kPidFileName = "norvane-today.pid";

// Writes this process's pid to the file (atomically: a temporary, then a
// rename). False with a reason.
bool WritePidFile(const std::string& root, std::string* error);
// Removes the file when it still names this process.
void RemovePidFile(const std::string& root);
// The pid of the norvane-today that runs on `root`: the file's pid when that
// process is alive and is a norvane-today; 0 otherwise.
pid_t RunningTodayPid(const std::string& root);

}  // namespace today
