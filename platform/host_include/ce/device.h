// The device: which configuration runs, where its folder is, and the
// controls that the hosts and the tests have over it. This is the host side
// of the platform; the item never includes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ce/types.h"

namespace ce::device {

enum class Kind { Simulated, Real };

struct Options {
  Kind kind = Kind::Simulated;
  // Host folder that holds the phone's file system and the registry hives.
  // Created when missing.
  std::string root;
  // Real device: copy the debug output to standard error.
  bool debugToStderr = false;
};

// Starts the device: makes the folder, loads the registry hives. On a damaged
// hive it fails with a message naming the file and line, and keeps the file.
bool Boot(const Options& options, std::string* error);
// Stops the device: closes every handle; the hives are already on disk.
void Shutdown();
bool Booted();
const std::string& Root();

// Maps a phone path ("\windows\nv.need") to its host path beneath Root().
// False for a path that would leave the device folder.
bool MapPath(const std::u16string& phonePath, std::string* hostPath);

// Watches the replacement of one file: MoveFileExW runs `observer` just
// before the rename that puts a new version in place of `target` (a phone
// path), with the stamp of that version, so state kept beside the file can
// name the version it goes with. One watch at a time; null ends it.
void WatchReplacement(const std::u16string& target, std::function<void(const std::string& stamp)> observer);
// Watches the outcome of the saves of `target` made by writing `temp` (phone
// paths) and renaming it over `target`: `outcome` hears the Windows error of
// each step that fails (making, writing, syncing or closing the temporary,
// the rename and its folder's sync), and ERROR_SUCCESS once a rename has put
// a new version in place. It runs on the saving thread, inside the file
// call: it must make no file call of the device. One watch at a time; null
// ends it.
void WatchSaveOutcome(const std::u16string& target, const std::u16string& temp, std::function<void(DWORD error)> outcome);
// The stamp of the file at a phone path as it is now (device, inode, size,
// modification time; a rename keeps it); "" when it is not a regular file.
std::string FileStamp(const std::u16string& phonePath);
// A count that moves whenever the hive of a root key (HKEY_CURRENT_USER,
// ...) may have changed, by this process or by an edit of its file (looked
// at now): what a host reads from the hive needs reading again only when
// this moved. 0 for a key that is no hive's root.
uint64_t RegistryChanges(HKEY root);
// Watches the registry folder through the kernel's file notifications, so a
// read (and RegistryChanges) looks at a hive's file only after the folder
// changed, and at least every 30 s: a host's idle tick costs no look. The
// answer is the descriptor to wait on (readable: call TakeRegistryEdits);
// -1 when there is no watch (every read looks, as without). Once the device
// has booted and the folder exists.
int WatchRegistryEdits();
// Takes in what the watch told (any thread): the hives are looked at at
// their next read. A folder that went away ends the watch's effect.
void TakeRegistryEdits();
// Ends the watch, once nothing waits on its descriptor any more.
void EndRegistryWatch();

}  // namespace ce::device

// Controls of the simulated device, for scenarios and tests.
namespace ce::sim {

// The virtual clock: local date and time and the millisecond counter move
// only when the simulation advances.
void SetLocalTime(const SYSTEMTIME& time);
uint64_t NowMs();                 // virtual milliseconds since boot
void AdvanceClock(uint64_t ms);   // moves the clock only (the scheduler runs timers)

struct MessageBoxCall {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT type;
  int answer;
};
// Every MessageBoxW call so far, in order.
const std::vector<MessageBoxCall>& MessageBoxes();
void ClearMessageBoxes();
// Answers for the next boxes, in order; when the queue is empty a box answers
// IDOK (IDNO for a Yes/No box, IDCANCEL for OK/Cancel). While a script runs a
// box is shown and takes a queued answer when its loop is idle (ce/msgbox.h).
void QueueMessageBoxAnswer(int answer);
// Runs `fn` once, inside the next message box before it is answered: what a
// test does while a modal box is open (ticks go on under it).
void WhileNextMessageBoxOpen(std::function<void()> fn);

// Every OutputDebugStringW text so far, in order.
const std::vector<std::u16string>& DebugOutput();
void ClearDebugOutput();

// Registry fault injection: the next `count` opens (RegOpenKeyExW) or creates
// (RegCreateKeyExW) fail with `error`; count -1 fails from then on; 0 stops.
void FailRegistryOpen(int count, LONG error = ERROR_ACCESS_DENIED);
void FailRegistryCreate(int count, LONG error = ERROR_ACCESS_DENIED);

// File-layer fault injection. Every file operation of the platform is
// counted by kind; an armed fault makes the nth operation of a kind (1 = the
// next one), counted from the call, fail with `error` (EIO, ENOSPC, EROFS,
// EACCES, ...), and with `persist` every later one of that kind as well.
// One fault is armed at a time; arming replaces it. A failing close still
// releases the descriptor. Boot restarts the counters but keeps the fault.
enum class FileOp { Any, Open, Read, Write, Fsync, Close, Rename, FsyncDir, Unlink, MakeDir, Stat, Truncate };
void FailFileOp(FileOp op, uint64_t nth, int error, bool persist = false);
// As FailFileOp(FileOp::Write, ...), but each failing write first writes the
// first half of its data, as a disk that fills up in the middle of a write.
void FailFileWriteShort(uint64_t nth, int error, bool persist = false);
void ClearFileFaults();
// Operations done since boot, of one kind (or of every kind).
uint64_t FileOpCount(FileOp op = FileOp::Any);

}  // namespace ce::sim
