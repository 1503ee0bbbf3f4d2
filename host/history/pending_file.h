// The saves a failed history write keeps, in a small file of fixed size
// beside the history (PATH-pending), so that they outlive a restart of the
// meter: two slots written in turn, each with its own check, and the newest
// whole one read back. Its room is made when it is opened, so that writing
// it later takes no new space on a full disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/history/delta.h"

namespace history {

inline constexpr const char* kPendingSuffix = "-pending";

struct PendingSaves {
  static constexpr size_t kRoom = 64;
  uint64_t generation = 0;  // grows with each write of the file
  Marks marks{};            // where the meter's counting stood after them
  size_t count = 0;
  std::array<Delta, kRoom> deltas{};
};

class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { Close(); }

  // Opens (making it, at its full size, when missing) the file at `path`,
  // never through a symlink. False when it cannot be had.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The newest whole slot; false when there is none.
  bool Read(PendingSaves* saves) const;
  // Writes `saves` over the older slot; false when it cannot be written.
  bool Write(const PendingSaves& saves);

 private:
  int fd_ = -1;
};

}  // namespace history
