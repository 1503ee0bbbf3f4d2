// The device folder's writer lock: the writers of the settings hives (every
// program on the folder: the meter, the scenario runner, `norvane config`)
// take it around each read-modify-write of a hive and around the removal of
// a dead writer's temporaries, so concurrent writers serialise and none
// writes over another's change. Held for a moment only, never for a
// program's life (the instance lock is that). Internal to the platform.
#pragma once

namespace ce::kernel {

// Takes the lock for its lifetime, waiting a few seconds at most for another
// holder. The lock is flock(2) on the hives' own folder, opened without
// following a symlink, re-checked after locking to be the folder its name
// still gives (else taken again): a name that is removed or replaced cannot
// let two writers in, and nothing at that name can make a writer block.
class WriterLock {
 public:
  WriterLock();
  ~WriterLock();
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

  // 0 while held, else the errno of the failure (EWOULDBLOCK: another
  // writer kept it past the wait).
  int Error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace ce::kernel
