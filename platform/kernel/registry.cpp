// The device's registry: three hives in memory, each written through to its
// ".reg" file under <root>/registry/ with an atomic replace. The changes
// made while a key handle opened for writing (KEY_SET_VALUE) is open form
// one save group, written once when the last such handle of the hive is
// closed; a change through any other handle is written at once. A group
// (or change) whose save fails is undone step by step from its undo log and
// reported, so memory and file agree. A change that stores what is already
// there changes nothing and writes nothing. A save holds the folder's writer
// lock and puts its changes over the file as it then is, so another
// program's save in between (or a hand edit) is kept, never written over.
// A hand edit of a file is picked up when its signature (inode, size,
// modification time) changes; a damaged edit is never overwritten: reads go
// on from memory and writes are refused with ERROR_BADDB until the file is
// mended. With the folder watched (WatchRegistryEdits), a file is looked
// at only after the kernel told of a change in the folder, and every 30 s
// all the same.
#include <fcntl.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "ce/device.h"
#include "ce/registry.h"
#include "kernel/device_folder.h"
#include "kernel/atomic_file.h"
#include "kernel/fileio.h"
#include "kernel/handles.h"
#include "kernel/reg_file.h"
#include "kernel/writer_lock.h"

namespace ce::kernel {
namespace {

struct Signature {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;
  bool operator==(const Signature&) const = default;
};

// One change of a group, enough to take it back.
struct UndoStep {
  enum class Kind { Value, Keys } kind = Kind::Value;
  std::u16string key;                  // folded key path (Value)
  std::u16string name;                 // the value's name (Value)
  bool existed = false;                // the value was there before ...
  RegValue old;                        // ... as this ...
  size_t position = 0;                 // ... at this place
  std::vector<std::u16string> added;   // folded paths of keys made (Keys)
};

// The open save group of a hive: how many writing handles are open, and the
// changes made since it began (nothing changed while `undo` is empty).
struct SaveGroup {
  int writers = 0;
  std::vector<UndoStep> undo;
};

struct HiveSlot {
  const char* name;
  const char* file;  // in the device folder; a constant, so the looks at it cost no heap
  HKEY root;
  Hive hive;
  Signature seen;   // of the file as last read or written
  bool damaged = false;
  SaveGroup group;
  uint64_t changes = 0;  // counts every change of `hive` (may count more)
  int64_t lookedMs = 0;  // the last look at the file while the folder is watched
};

std::mutex g_mutex;
HiveSlot g_hives[] = {
    {"HKEY_CLASSES_ROOT", "registry/HKEY_CLASSES_ROOT.reg", HKEY_CLASSES_ROOT, {}, {}, false, {}, 0, 0},
    {"HKEY_CURRENT_USER", "registry/HKEY_CURRENT_USER.reg", HKEY_CURRENT_USER, {}, {}, false, {}, 0, 0},
    {"HKEY_LOCAL_MACHINE", "registry/HKEY_LOCAL_MACHINE.reg", HKEY_LOCAL_MACHINE, {}, {}, false, {}, 0, 0},
};
bool g_loaded = false;

// The registry folder's watch: while it holds, a read looks at a hive's
// file only when the folder changed since that hive's last look (a bit per
// hive, set by TakeRegistryEdits), or when the last look is this old: a
// file system may not tell of another machine's edits.
constexpr int64_t kWatchedLookMs = 30'000;
constexpr unsigned kAllHives = (1u << std::size(g_hives)) - 1;
int g_watchFd = -1;
std::atomic<bool> g_watching{false};
std::atomic<unsigned> g_edited{kAllHives};

int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct Fault {
  int count = 0;
  LONG error = ERROR_ACCESS_DENIED;
};
Fault g_failOpen, g_failCreate;

struct KeyObject : HandleObject {
  size_t hive;
  std::u16string folded;
  bool writer;  // opened for writing: a member of the hive's save group
  KeyObject(size_t h, std::u16string f, bool w) : hive(h), folded(std::move(f)), writer(w) {}
};

const char* FileOf(const HiveSlot& slot) { return slot.file; }

// The file's signature; false when it could not be read (a missing file is
// a signature too).
bool SignatureOf(const HiveSlot& slot, Signature* out) {
  Signature& s = *out;
  s = Signature{};
  struct stat st{};
  int root = ce::device::internal::RootFd();
  if (root < 0) return false;
  if (fileio::Stat(root, FileOf(slot), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

// Reads a hive's file into *hive (an empty hive for a missing file).
// *damaged tells a file that was read but does not parse, *readError the
// errno of one that could not be read.
bool ReadHiveFile(const HiveSlot& slot, Hive* hive, std::string* error, bool* damaged = nullptr,
                  int* readError = nullptr) {
  if (damaged) *damaged = false;
  std::string bytes;
  int err = ReadWholeFile(FileOf(slot), &bytes);
  if (readError) *readError = err == ENOENT ? 0 : err;
  if (err == ENOENT) {
    hive->keys.clear();
    AddKey(hive, u"");
    return true;
  }
  std::string path = ce::device::Root() + "/" + FileOf(slot);
  if (err) {
    *error = path + ": cannot read the hive: " + (err == EINVAL ? "not a regular file" : std::strerror(err));
    return false;
  }
  std::string why;
  if (!ParseHive(bytes, slot.name, hive, &why)) {
    if (damaged) *damaged = true;
    *error = path + ": " + why;
    return false;
  }
  return true;
}

void Rebase(HiveSlot& slot, Hive fresh);

// Picks up a hand edit made since the file was last read or written. A
// file that cannot be read just now is tried again at the next call.
void Refresh(HiveSlot& slot) {
  const unsigned bit = 1u << (&slot - g_hives);
  if (g_watching.load()) {
    const int64_t ms = MonotonicMs();
    if ((g_edited.fetch_and(~bit) & bit) == 0 && ms - slot.lookedMs < kWatchedLookMs) return;
    slot.lookedMs = ms;
  }
  Signature now;
  if (!SignatureOf(slot, &now)) {
    g_edited.fetch_or(bit);  // looked at again at the next read
    return;
  }
  if (now == slot.seen) return;
  Hive fresh;
  std::string error;
  bool damaged = false;
  if (ReadHiveFile(slot, &fresh, &error, &damaged)) {
    // The edit replaces the hive, but for the open group's changes so far,
    // which go over it as they will at the group's save.
    Rebase(slot, std::move(fresh));
    slot.damaged = false;
  } else if (damaged) {
    slot.damaged = true;
  } else {
    g_edited.fetch_or(bit);  // not read: looked at again at the next read
    return;
  }
  slot.seen = now;
}

// Writes the hive through. On failure answers the Windows error; *kept says
// whether the file nonetheless holds the new hive.
LONG Persist(HiveSlot& slot, bool* kept) {
  bool replaced = false;
  int err = ReplaceFileAtomically("registry", std::string(slot.name) + ".reg", FormatHive(slot.name, slot.hive),
                                  &replaced);
  *kept = replaced;
  if (replaced && !SignatureOf(slot, &slot.seen)) slot.seen = Signature{};
  return err ? LONG(fileio::ErrorFromErrno(err, true)) : ERROR_SUCCESS;
}

// Takes the group's changes back, latest first.
void Undo(HiveSlot& slot) {
  ++slot.changes;
  auto& undo = slot.group.undo;
  for (auto step = undo.rbegin(); step != undo.rend(); ++step) {
    if (step->kind == UndoStep::Kind::Keys) {
      for (const auto& folded : step->added) slot.hive.keys.erase(folded);
      continue;
    }
    RegKey& key = slot.hive.keys[step->key];
    RegValue dropped;
    size_t at = 0;
    EraseValue(&key, step->name, &dropped, &at);
    if (step->existed) InsertValue(&key, std::move(step->old), step->position);
  }
  undo.clear();
}

// Writes the group's changes, if any, over the file as it is under the
// writer lock; a failed save undoes them unless the file already holds them.
LONG Commit(HiveSlot& slot) {
  if (slot.group.undo.empty()) return ERROR_SUCCESS;
  if (slot.damaged) {
    Undo(slot);
    return ERROR_BADDB;
  }
  WriterLock lock;
  if (lock.Error() != 0) {
    Undo(slot);
    return LONG(fileio::ErrorFromErrno(lock.Error(), true));
  }
  // Read again whatever the signature says: a file replaced within one tick
  // of the clock may reuse the inode and size of the one read before.
  Hive fresh;
  std::string error;
  bool damaged = false;
  Signature now;
  int readError = 0;
  if (!SignatureOf(slot, &now)) readError = errno;
  if (readError || !ReadHiveFile(slot, &fresh, &error, &damaged, &readError)) {
    Undo(slot);
    if (!damaged) return LONG(fileio::ErrorFromErrno(readError ? readError : EIO, true));
    slot.damaged = true;
    slot.seen = now;
    return ERROR_BADDB;
  }
  Rebase(slot, std::move(fresh));
  slot.seen = now;
  if (slot.group.undo.empty()) return ERROR_SUCCESS;  // the file already holds it all
  bool kept = false;
  LONG result = Persist(slot, &kept);
  if (result != ERROR_SUCCESS && !kept) Undo(slot);
  slot.group.undo.clear();
  return result;
}

// A change is written with its group, or at once outside one.
LONG Changed(HiveSlot& slot) { return slot.group.writers > 0 ? ERROR_SUCCESS : Commit(slot); }

// Stores a value, logging how to take it back; an equal value changes nothing.
void StoreValue(HiveSlot& slot, const std::u16string& folded, const std::u16string& name, DWORD type,
                const BYTE* data, DWORD size) {
  ++slot.changes;
  RegKey& key = slot.hive.keys[folded];
  RegValue* v = FindValue(&key, name);
  if (v && v->type == type && v->data.size() == size && (size == 0 || std::memcmp(v->data.data(), data, size) == 0))
    return;
  UndoStep step;
  step.key = folded;
  step.name = name;
  if (v) {
    step.existed = true;
    step.old = RegValue{v->name, v->type, std::move(v->data)};
    step.position = size_t(v - key.values.data());
    v->data.clear();
  } else {
    v = &InsertValue(&key, RegValue{name, 0, {}});
  }
  v->type = type;
  v->data.assign(data, data + size);
  slot.group.undo.push_back(std::move(step));
}

// Adds the key at `path` (case kept) and its missing parents, logging how to
// take them back; false when it is already there.
bool AddKeyLogged(HiveSlot& slot, const std::u16string& path) {
  if (slot.hive.keys.count(FoldCase(path))) return false;
  UndoStep step;
  step.kind = UndoStep::Kind::Keys;
  for (std::u16string p = path; !slot.hive.keys.count(FoldCase(p));) {
    step.added.push_back(FoldCase(p));
    if (p.empty()) break;
    size_t slash = p.rfind(u'\\');
    p.resize(slash == std::u16string::npos ? 0 : slash);
  }
  ++slot.changes;
  AddKey(&slot.hive, path);
  slot.group.undo.push_back(std::move(step));
  return true;
}

// Puts the group's changes over `fresh` (the file as another writer or a
// hand edit left it): each key and value the group touched takes its state
// in memory, everything else is the file's. The undo log is rebuilt against
// `fresh`, so undoing leaves memory as the file is.
void Rebase(HiveSlot& slot, Hive fresh) {
  ++slot.changes;
  Hive mine = std::move(slot.hive);
  std::vector<UndoStep> steps = std::move(slot.group.undo);
  slot.hive = std::move(fresh);
  slot.group.undo.clear();
  for (const UndoStep& step : steps) {
    if (step.kind == UndoStep::Kind::Keys) {
      for (auto it = step.added.rbegin(); it != step.added.rend(); ++it)  // parents first
        if (auto m = mine.keys.find(*it); m != mine.keys.end()) AddKeyLogged(slot, m->second.path);
      continue;
    }
    auto m = mine.keys.find(step.key);
    if (m == mine.keys.end()) continue;
    if (RegValue* v = FindValue(&m->second, step.name)) {
      AddKeyLogged(slot, m->second.path);
      StoreValue(slot, step.key, v->name, v->type, v->data.data(), DWORD(v->data.size()));
      continue;
    }
    auto f = slot.hive.keys.find(step.key);
    if (f == slot.hive.keys.end() || !FindValue(&f->second, step.name)) continue;
    UndoStep erased;
    erased.key = step.key;
    erased.name = step.name;
    erased.existed = EraseValue(&f->second, step.name, &erased.old, &erased.position);
    slot.group.undo.push_back(std::move(erased));
  }
}

// The hive and path (case kept) that hKey plus sub name. False for a bad
// handle.
bool Resolve(HKEY hKey, LPCWSTR sub, size_t* hive, std::u16string* path) {
  std::u16string base;
  bool found = false;
  for (size_t i = 0; i < std::size(g_hives); ++i)
    if (g_hives[i].root == hKey) *hive = i, found = true;
  if (!found) {
    auto key = LookupHandleAs<KeyObject>(hKey, HandleKind::RegistryKey);
    if (!key) return false;
    *hive = key->hive;
    auto it = g_hives[*hive].hive.keys.find(key->folded);
    base = it != g_hives[*hive].hive.keys.end() ? it->second.path : key->folded;
  }
  std::u16string rest = sub ? NormaliseKeyPath(sub) : std::u16string();
  *path = base.empty() ? rest : rest.empty() ? base : base + u"\\" + rest;
  return true;
}

// The key behind an open handle (or a hive root).
LONG KeyOf(HKEY hKey, size_t* hive, RegKey** key) {
  std::u16string path;
  if (!g_loaded || !Resolve(hKey, nullptr, hive, &path)) return ERROR_INVALID_HANDLE;
  HiveSlot& slot = g_hives[*hive];
  Refresh(slot);
  auto it = slot.hive.keys.find(FoldCase(path));
  if (it == slot.hive.keys.end()) return ERROR_KEY_DELETED;
  *key = &it->second;
  return ERROR_SUCCESS;
}

bool TakeFault(Fault& f, LONG* error) {
  if (f.count == 0) return false;
  if (f.count > 0) --f.count;
  *error = f.error;
  return true;
}

HKEY NewKeyHandle(size_t hive, const std::u16string& path, REGSAM access) {
  bool writer = (access & KEY_SET_VALUE) != 0;
  HKEY h = NewHandle(HandleKind::RegistryKey, std::make_shared<KeyObject>(hive, FoldCase(path), writer));
  if (h && writer) ++g_hives[hive].group.writers;
  return h;
}

}  // namespace

bool LoadRegistry(std::string* error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Hive loaded[std::size(g_hives)];
  // A crash between writing a hive's temporary and renaming it leaves the
  // temporary; the hive itself is whole, so the leftover only goes.
  // Under the writer lock, so that a temporary being written by another
  // program on the folder is never taken for a leftover.
  {
    WriterLock writers;
    if (writers.Error() == 0)
      for (const auto& slot : g_hives) RemoveStaleTemporary("registry", std::string(slot.name) + ".reg");
  }
  for (size_t i = 0; i < std::size(g_hives); ++i)
    if (!ReadHiveFile(g_hives[i], &loaded[i], error)) return false;
  for (size_t i = 0; i < std::size(g_hives); ++i) {
    g_hives[i].hive = std::move(loaded[i]);
    ++g_hives[i].changes;
    SignatureOf(g_hives[i], &g_hives[i].seen);
    g_hives[i].damaged = false;
    g_hives[i].group = SaveGroup{};
  }
  g_loaded = true;
  return true;
}

void UnloadRegistry() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto& slot : g_hives) {
    // A clean stop writes what a handle still open for writing changed.
    if (g_loaded) Commit(slot);
    slot.hive = Hive{};
    ++slot.changes;
    slot.seen = Signature{};
    slot.damaged = false;
    slot.group = SaveGroup{};
  }
  g_loaded = false;
}

void ResetRegistryFaults() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_failOpen = Fault{};
  g_failCreate = Fault{};
}

}  // namespace ce::kernel

using namespace ce::kernel;

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, HKEY* phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  LONG error;
  if (TakeFault(g_failOpen, &error)) return error;
  size_t hive;
  std::u16string path;
  if (!g_loaded || !Resolve(hKey, lpSubKey, &hive, &path)) return ERROR_INVALID_HANDLE;
  Refresh(g_hives[hive]);
  auto& keys = g_hives[hive].hive.keys;
  auto it = keys.find(FoldCase(path));
  if (it == keys.end()) return ERROR_FILE_NOT_FOUND;
  HKEY h = NewKeyHandle(hive, it->second.path, samDesired);
  if (!h) return ERROR_NOT_ENOUGH_MEMORY;
  *phkResult = h;
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired, void*, HKEY* phkResult,
                     DWORD* lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  LONG error;
  if (TakeFault(g_failCreate, &error)) return error;
  size_t hive;
  std::u16string path;
  if (!g_loaded || !Resolve(hKey, lpSubKey, &hive, &path)) return ERROR_INVALID_HANDLE;
  if (!NameIsStorable(path)) return ERROR_INVALID_PARAMETER;
  HiveSlot& slot = g_hives[hive];
  Refresh(slot);
  auto it = slot.hive.keys.find(FoldCase(path));
  DWORD disposition = REG_OPENED_EXISTING_KEY;
  if (it == slot.hive.keys.end()) {
    // A new key (and its missing parents) is a change like a value's: with
    // the group of the handle made for it, or written at once.
    if (slot.damaged) return ERROR_BADDB;
    AddKeyLogged(slot, path);
    if (!(samDesired & KEY_SET_VALUE))
      if (LONG result = Changed(slot); result != ERROR_SUCCESS) return result;
    disposition = REG_CREATED_NEW_KEY;
    it = slot.hive.keys.find(FoldCase(path));
  }
  HKEY h = NewKeyHandle(hive, it->second.path, samDesired);
  if (!h) {
    if (slot.group.writers == 0) Undo(slot);  // the new key goes with the handle
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *phkResult = h;
  if (lpdwDisposition) *lpdwDisposition = disposition;
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD*, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  size_t hive;
  RegKey* key;
  if (LONG r = KeyOf(hKey, &hive, &key); r != ERROR_SUCCESS) return r;
  RegValue* v = FindValue(key, lpValueName ? std::u16string(lpValueName) : std::u16string());
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (lpType) *lpType = v->type;
  if (!lpcbData) return ERROR_SUCCESS;
  DWORD size = DWORD(v->data.size());
  if (lpData && size > *lpcbData) {
    *lpcbData = size;
    return ERROR_MORE_DATA;
  }
  if (lpData && size) std::memcpy(lpData, v->data.data(), size);
  *lpcbData = size;
  return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  std::u16string name = lpValueName ? lpValueName : u"";
  if (!NameIsStorable(name)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  size_t hive;
  RegKey* key;
  if (LONG r = KeyOf(hKey, &hive, &key); r != ERROR_SUCCESS) return r;
  HiveSlot& slot = g_hives[hive];
  if (slot.damaged) return ERROR_BADDB;
  StoreValue(slot, FoldCase(key->path), name, dwType, lpData, cbData);
  return Changed(slot);
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  std::u16string name = lpValueName ? lpValueName : u"";
  std::lock_guard<std::mutex> lock(g_mutex);
  size_t hive;
  RegKey* key;
  if (LONG r = KeyOf(hKey, &hive, &key); r != ERROR_SUCCESS) return r;
  if (!FindValue(key, name)) return ERROR_FILE_NOT_FOUND;
  HiveSlot& slot = g_hives[hive];
  if (slot.damaged) return ERROR_BADDB;
  UndoStep step;
  step.key = FoldCase(key->path);
  step.name = name;
  ++g_hives[hive].changes;
  step.existed = EraseValue(key, name, &step.old, &step.position);
  slot.group.undo.push_back(std::move(step));
  return Changed(slot);
}

// Closing the last writing handle of a hive writes its save group; the
// answer is that write's outcome.
LONG RegCloseKey(HKEY hKey) {
  for (const auto& slot : g_hives)
    if (slot.root == hKey) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto key = LookupHandleAs<KeyObject>(hKey, HandleKind::RegistryKey);
  if (!key || !ReleaseHandle(hKey, HandleKind::RegistryKey)) return ERROR_INVALID_HANDLE;
  if (!key->writer || !g_loaded) return ERROR_SUCCESS;
  HiveSlot& slot = g_hives[key->hive];
  if (--slot.group.writers > 0) return ERROR_SUCCESS;
  Refresh(slot);
  return Commit(slot);
}

namespace ce::device {

int WatchRegistryEdits() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_watchFd >= 0) return g_watchFd;
  int root = ce::device::internal::RootFd();
  if (root < 0) return -1;
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return -1;
  // The folder by its descriptor beneath the root, whatever the root's path.
  std::string folder = "/proc/self/fd/" + std::to_string(root) + "/registry";
  constexpr uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                               IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
  if (inotify_add_watch(fd, folder.c_str(), kEvents) < 0) {
    ::close(fd);
    return -1;
  }
  g_watchFd = fd;
  g_edited.store(kAllHives);  // what happened before the watch is looked at once
  g_watching.store(true);
  return fd;
}

void TakeRegistryEdits() {
  // Runs beside the readers: only the atomics and the descriptor, which
  // outlives every caller of this (EndRegistryWatch comes after).
  alignas(inotify_event) char buffer[4096];
  bool lost = false, any = false;
  for (;;) {
    ssize_t n = ::read(g_watchFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    any = true;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) lost = true;
      at += ssize_t(sizeof(inotify_event) + e->len);
    }
  }
  // A folder no longer watched (gone, moved, unmounted): every read looks.
  if (lost) g_watching.store(false);
  if (any) g_edited.store(kAllHives);
}

void EndRegistryWatch() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_watching.store(false);
  g_edited.store(kAllHives);
  if (g_watchFd >= 0) ::close(g_watchFd);
  g_watchFd = -1;
}

uint64_t RegistryChanges(HKEY root) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (HiveSlot& slot : g_hives) {
    if (slot.root != root) continue;
    if (g_loaded) Refresh(slot);
    return slot.changes;
  }
  return 0;
}

}  // namespace ce::device

namespace ce::sim {

void FailRegistryOpen(int count, LONG error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_failOpen = {count, error};
}

void FailRegistryCreate(int count, LONG error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_failCreate = {count, error};
}

}  // namespace ce::sim
