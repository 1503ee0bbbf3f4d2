// The shared handle table: a map from 32-bit handle values to objects,
// guarded by one mutex. Values grow from a counter and skip the reserved
// ones, so a closed handle is not handed out again soon.
#include "kernel/handles.h"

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

std::mutex g_mutex;
std::unordered_map<HANDLE, Entry> g_table;
HANDLE g_next = 0x100;

bool Reserved(HANDLE h) {
  // 0, INVALID_HANDLE_VALUE and the predefined registry roots.
  return h < 0x100 || (h >= 0x80000000u && h <= 0x800000FFu) || h == INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE NewHandle(HandleKind kind, std::shared_ptr<HandleObject> object) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (uint64_t tries = 0; tries <= 0xFFFFFFFFull; ++tries) {
    HANDLE h = g_next++;
    if (Reserved(h) || g_table.count(h)) continue;
    g_table.emplace(h, Entry{kind, std::move(object)});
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
    g_table.erase(it);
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
    for (auto& [h, e] : g_table) objects.push_back(std::move(e.object));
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
