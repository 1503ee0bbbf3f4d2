// The kept saves' file: two checked slots of one page each.
#include "host/history/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace history {
namespace {

constexpr uint32_t kMagic = 0x4e565048;  // "NVPH"
constexpr uint32_t kVersion = 1;
constexpr size_t kSlotBytes = 4096;

struct Slot {
  uint32_t magic;
  uint32_t version;
  uint64_t generation;
  uint64_t count;
  int64_t marks[kMarks];
  struct Saved {
    int64_t time;
    uint64_t inBytes, outBytes;
    int64_t seconds, cents;
  } deltas[PendingSaves::kRoom];
  uint64_t check;  // of everything before it
};
static_assert(sizeof(Slot) <= kSlotBytes);

uint64_t Check(const Slot& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(&s);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < offsetof(Slot, check); ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

bool WholeAt(int fd, size_t index, Slot* s) {
  if (::pread(fd, s, sizeof *s, off_t(index * kSlotBytes)) != ssize_t(sizeof *s)) return false;
  return s->magic == kMagic && s->version == kVersion && s->count <= PendingSaves::kRoom && s->check == Check(*s);
}

}  // namespace

bool PendingFile::Open(const std::string& path) {
  Close();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) return false;
  struct stat st{};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return false;
  }
  if (st.st_size < off_t(2 * kSlotBytes)) {
    // Its room, written out now (zeros are no whole slot).
    static const char kZeros[2 * kSlotBytes] = {};
    if (::pwrite(fd_, kZeros, sizeof kZeros, 0) != ssize_t(sizeof kZeros)) {
      Close();
      return false;
    }
  }
  return true;
}

void PendingFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool PendingFile::Read(PendingSaves* saves) const {
  if (fd_ < 0) return false;
  Slot slots[2];
  bool whole[2] = {WholeAt(fd_, 0, &slots[0]), WholeAt(fd_, 1, &slots[1])};
  if (!whole[0] && !whole[1]) return false;
  const Slot& s = !whole[1] || (whole[0] && slots[0].generation > slots[1].generation) ? slots[0] : slots[1];
  saves->generation = s.generation;
  std::memcpy(saves->marks.data(), s.marks, sizeof s.marks);
  saves->count = size_t(s.count);
  for (size_t i = 0; i < saves->count; ++i) {
    const Slot::Saved& d = s.deltas[i];
    saves->deltas[i] = Delta{std::time_t(d.time), d.inBytes, d.outBytes, d.seconds, d.cents};
  }
  return true;
}

bool PendingFile::Write(const PendingSaves& saves) {
  if (fd_ < 0) return false;
  Slot s{};
  s.magic = kMagic, s.version = kVersion, s.generation = saves.generation, s.count = saves.count;
  std::memcpy(s.marks, saves.marks.data(), sizeof s.marks);
  for (size_t i = 0; i < saves.count && i < PendingSaves::kRoom; ++i) {
    const Delta& d = saves.deltas[i];
    s.deltas[i] = Slot::Saved{int64_t(d.time), d.inBytes, d.outBytes, d.seconds, d.cents};
  }
  s.check = Check(s);
  return ::pwrite(fd_, &s, sizeof s, off_t((saves.generation % 2) * kSlotBytes)) == ssize_t(sizeof s);
}

}  // namespace history
