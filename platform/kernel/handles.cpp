// The shared handle table: a map from 32-bit handle values to objects,
// guarded by one mutex. Values grow from a counter and skip the reserved
// ones, so a closed handle is not handed out again soon. The map's nodes of
// closed handles are kept (up to a bound) for the next handles, and objects
// live in pooled records, so a handle opened and closed in turn costs no
// heap once the table has grown to its size.
#include "kernel/handles.h"

#include <cassert>
#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "ce/files.h"

namespace ce::kernel {
namespace {

struct Entry {
  HandleKind kind;
  std::shared_ptr<HandleObject> object;
};

using Table = std::unordered_map<HANDLE, Entry>;

std::mutex g_mutex;
Table g_table;
HANDLE g_next = 0x100;
// Nodes of closed handles, for the next ones (guarded by g_mutex).
constexpr size_t kSpareNodes = 64;
std::array<Table::node_type, kSpareNodes> g_spare;
size_t g_spareCount = 0;

// The record pool: a few slots, enough for the objects open at once in
// ordinary use (a file being saved, a few registry keys).
constexpr size_t kRecordSlots = 16;
constexpr size_t kRecordBytes = 128;
struct alignas(std::max_align_t) RecordSlot {
  unsigned char bytes[kRecordBytes];
};
std::mutex g_recordMutex;
RecordSlot g_records[kRecordSlots];
bool g_recordUsed[kRecordSlots] = {};

bool Reserved(HANDLE h) {
  // 0, INVALID_HANDLE_VALUE and the predefined registry roots.
  return h < 0x100 || (h >= 0x80000000u && h <= 0x800000FFu) || h == INVALID_HANDLE_VALUE;
}

}  // namespace

void* AllocateRecord(size_t bytes, size_t alignment) {
  if (bytes <= kRecordBytes && alignment <= alignof(RecordSlot)) {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    for (size_t i = 0; i < kRecordSlots; ++i) {
      if (!g_recordUsed[i]) {
        g_recordUsed[i] = true;
        return g_records[i].bytes;
      }
    }
  }
  return ::operator new(bytes, std::align_val_t(alignment));
}

void FreeRecord(void* record, size_t /*bytes*/, size_t alignment) {
  auto address = reinterpret_cast<uintptr_t>(record);
  auto first = reinterpret_cast<uintptr_t>(&g_records[0]);
  if (address >= first && address < first + sizeof g_records) {
    assert((address - first) % sizeof(RecordSlot) == 0 && "a pooled record is freed by its start");
    std::lock_guard<std::mutex> lock(g_recordMutex);
    size_t slot = (address - first) / sizeof(RecordSlot);
    assert(g_recordUsed[slot] && "a pooled record is freed once");
    g_recordUsed[slot] = false;
    return;
  }
  // The unsized form: every compiler has it, sized deallocation is optional.
  ::operator delete(record, std::align_val_t(alignment));
}

HANDLE NewHandle(HandleKind kind, std::shared_ptr<HandleObject> object) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (uint64_t tries = 0; tries <= 0xFFFFFFFFull; ++tries) {
    HANDLE h = g_next++;
    if (Reserved(h) || g_table.count(h)) continue;
    assert(object && "every handle names an object");
    if (g_spareCount > 0) {
      Table::node_type node = std::move(g_spare[--g_spareCount]);
      node.key() = h;
      node.mapped() = Entry{kind, std::move(object)};
      g_table.insert(std::move(node));
    } else {
      g_table.emplace(h, Entry{kind, std::move(object)});
    }
    return h;
  }
  return 0;
}

std::shared_ptr<HandleObject> LookupHandle(HANDLE handle, HandleKind kind) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_table.find(handle);
  if (it == g_table.end() || it->second.kind != kind) return nullptr;
  return it->second.object;
}

bool HandleKindOf(HANDLE handle, HandleKind* kind) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_table.find(handle);
  if (it == g_table.end()) return false;
  if (kind) *kind = it->second.kind;
  return true;
}

namespace {
bool Release(HANDLE handle, const HandleKind* kind) {
  std::shared_ptr<HandleObject> object;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_table.find(handle);
    if (it == g_table.end() || (kind && it->second.kind != *kind)) return false;
    object = std::move(it->second.object);
    assert(object && "an open handle holds its object until released");
    Table::node_type node = g_table.extract(it);
    if (g_spareCount < kSpareNodes) g_spare[g_spareCount++] = std::move(node);
  }
  // Closed outside the table's lock: a close may wait for the object's users.
  return object->Close();
}
}  // namespace

bool ReleaseHandle(HANDLE handle) { return Release(handle, nullptr); }
bool ReleaseHandle(HANDLE handle, HandleKind kind) { return Release(handle, &kind); }

void ReleaseAllHandles() {
  std::vector<std::shared_ptr<HandleObject>> objects;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& [h, e] : g_table) {
      assert(!Reserved(h) && "no reserved value is ever handed out");
      objects.push_back(std::move(e.object));
    }
    g_table.clear();
  }
  for (auto& o : objects) o->Close();
}

size_t OpenHandleCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_table.size();
}

}  // namespace ce::kernel

// Closes a handle of any kind but a registry key (those close with
// RegCloseKey). A failing close of the object leaves its own last error.
BOOL CloseHandle(HANDLE hObject) {
  using namespace ce::kernel;
  HandleKind kind;
  if (!HandleKindOf(hObject, &kind) || kind == HandleKind::RegistryKey) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD before = GetLastError();
  SetLastError(ERROR_SUCCESS);
  if (!ReleaseHandle(hObject, kind)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  SetLastError(before);  // success leaves the last error alone
  return TRUE;
}
