// The advance cache's file: a header, then fixed records each checked by a
// sum, read once and written whole.
#include "gdi/advance_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace ce::gdi::detail {

namespace {

constexpr char kMagic[8] = {'N', 'V', 'A', 'D', 'V', '0', '0', '2'};
// As many records as the font cache keeps sized faces.
constexpr size_t kMaxRecords = 24;

struct Record {
  AdvanceKey key;
  FontMetrics metrics;
  int64_t hasMetrics;  // 1 when `metrics` was stored
  int16_t advances[kAsciiCount];
  uint64_t sum;  // of the key and advances: a torn record is no record
};

static_assert(offsetof(Record, sum) ==
                  sizeof(AdvanceKey) + sizeof(FontMetrics) + sizeof(int64_t) + sizeof(int16_t) * kAsciiCount,
              "a record's sum covers every byte before it");

struct FileImage {
  char magic[8];
  uint64_t count;
  Record records[kMaxRecords];
};

struct State {
  std::string path;
  bool loaded = false;  // the file was read (or found missing)
  bool dirty = false;
  FileImage image{};
};

State& TheState() {
  static State state;
  return state;
}

uint64_t SumOf(const Record& r) {
  // FNV-1a over the record's bytes before its sum.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&r);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < offsetof(Record, sum); ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

bool SameKey(const AdvanceKey& a, const AdvanceKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void Load(State& s) {
  s.loaded = true;
  s.image.count = 0;
  int fd = open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  FileImage image;
  ssize_t got = read(fd, &image, sizeof image);
  close(fd);
  size_t header = offsetof(FileImage, records);
  if (got < static_cast<ssize_t>(header) || std::memcmp(image.magic, kMagic, sizeof kMagic) != 0 ||
      image.count > kMaxRecords ||
      static_cast<size_t>(got) != header + image.count * sizeof(Record)) {
    return;  // foreign, torn or from another layout: nothing is known
  }
  size_t kept = 0;
  for (size_t i = 0; i < image.count; ++i) {
    if (image.records[i].sum == SumOf(image.records[i])) s.image.records[kept++] = image.records[i];
  }
  s.image.count = kept;
}

Record* Find(State& s, const AdvanceKey& key) {
  if (!s.loaded) Load(s);
  for (size_t i = 0; i < s.image.count; ++i) {
    if (SameKey(s.image.records[i].key, key)) return &s.image.records[i];
  }
  return nullptr;
}

}  // namespace

void SetAdvanceCacheFile(const std::string& path) {
  State& s = TheState();
  s.path = path;
  s.loaded = false;
  s.dirty = false;
  s.image.count = 0;
}

bool AdvanceCacheEnabled() { return !TheState().path.empty(); }

bool StampFontFile(const char* path, AdvanceKey* key) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  key->device = static_cast<uint64_t>(st.st_dev);
  key->inode = static_cast<uint64_t>(st.st_ino);
  key->size = static_cast<uint64_t>(st.st_size);
  key->mtimeSec = static_cast<int64_t>(st.st_mtim.tv_sec);
  key->mtimeNsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
  return true;
}

bool LookupAdvances(const AdvanceKey& key, int16_t (&advances)[kAsciiCount], FontMetrics* metrics) {
  State& s = TheState();
  if (s.path.empty()) return false;
  const Record* r = Find(s, key);
  if (!r || (metrics && r->hasMetrics != 1)) return false;
  if (metrics) *metrics = r->metrics;
  std::copy(std::begin(r->advances), std::end(r->advances), std::begin(advances));
  return true;
}

void StoreAdvances(const AdvanceKey& key, const int16_t (&advances)[kAsciiCount], const FontMetrics* metrics) {
  State& s = TheState();
  if (s.path.empty()) return;
  Record* r = Find(s, key);
  if (!r) {
    // A full file gives up its first record: the faces in use now matter.
    if (s.image.count == kMaxRecords) {
      std::move(s.image.records + 1, s.image.records + kMaxRecords, s.image.records);
      --s.image.count;
    }
    r = &s.image.records[s.image.count++];
    r->key = key;
    r->metrics = FontMetrics{};
    r->hasMetrics = 0;
    std::fill(std::begin(r->advances), std::end(r->advances), int16_t{-1});
  }
  bool changed = false;
  if (metrics && (r->hasMetrics != 1 || std::memcmp(&r->metrics, metrics, sizeof *metrics) != 0)) {
    r->metrics = *metrics;
    r->hasMetrics = 1;
    changed = true;
  }
  for (int i = 0; i < kAsciiCount; ++i) {
    if (advances[i] >= 0 && r->advances[i] != advances[i]) {
      r->advances[i] = advances[i];
      changed = true;
    }
  }
  if (!changed) return;
  r->sum = SumOf(*r);
  s.dirty = true;
}

void FlushAdvances() {
  State& s = TheState();
  if (!s.dirty || s.path.empty()) return;
  std::memcpy(s.image.magic, kMagic, sizeof kMagic);
  // The temporary beside the file, named in a fixed buffer (no heap).
  char temp[4096];
  int n = std::snprintf(temp, sizeof temp, "%s.new", s.path.c_str());
  if (n <= 0 || static_cast<size_t>(n) >= sizeof temp) return;
  int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t bytes = offsetof(FileImage, records) + s.image.count * sizeof(Record);
  bool ok = write(fd, &s.image, bytes) == static_cast<ssize_t>(bytes);
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp, s.path.c_str()) != 0) {
    unlink(temp);
    return;
  }
  s.dirty = false;
}

}  // namespace ce::gdi::detail
