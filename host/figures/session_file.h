// The running session's figures in a small file in the device folder,
// written by norvane-today (whose item keeps them only in memory) and read
// by `norvane status`. The file names the process that wrote it; a reader
// takes it only while that process is the norvane-today of the folder's pid
// file, so a file left by a crash or a stopped meter names no session.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "ce/folder_reader.h"

namespace figures {

inline constexpr const char* kSessionFileName = "norvane-session.json";

// The session as the item shows it: bytes with the rounding surplus so far,
// whole seconds, cents with the hourly rounding steps.
struct SessionFile {
  pid_t pid = 0;         // the norvane-today that wrote it
  std::string name;      // the session's entry name (UTF-8)
  std::string start;     // local start time "YYYY-MM-DD HH:MM:SS"
  std::string saved;     // local time of the write, same form
  int64_t inBytes = 0;
  int64_t outBytes = 0;
  int64_t seconds = 0;
  int64_t cents = 0;
};

// The file's text: one JSON object with a format number.
std::string SessionFileText(const SessionFile& s);
// The same text into *out, reusing its memory: no heap once it has held a
// text as long, for strings of valid UTF-8.
void SessionFileTextInto(const SessionFile& s, std::string* out);
// False for a text that is not a whole file of this format (torn, foreign,
// a field missing or of the wrong type).
bool ParseSessionFile(const std::string& text, SessionFile* s);

// Writes <root>/norvane-session.json: made whole through a temporary and a
// rename the first time, then rewritten in place at one system call a write
// (RewrittenFile; with `check`, after making sure it is still the file at
// its name). False with a reason. It reuses its buffers (one caller thread
// at a time): no heap for a write that succeeds once one as long has been
// made.
bool WriteSessionFile(const std::string& root, const SessionFile& s, std::string* error, bool check = true);
// Removes the file when it names this process (or cannot be read).
void RemoveSessionFile(const std::string& root);

// The running session of the norvane-today that runs on the folder: true
// when the file is a whole regular file of the folder (never a FIFO, a
// symlink out or a huge file; two reads agree) and names the live process
// of the pid file.
bool ReadRunningSession(const ce::reader::FolderReader& folder, SessionFile* s);

}  // namespace figures
