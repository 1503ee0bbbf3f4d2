// Resource lookup: FindResourceW, LoadResource, LockResource and
// SizeofResource over the table each module carries.
//
// HRSRC and HGLOBAL values index one list of found resources (the same
// entry always gets the same handles, so repeated lookups do not grow it);
// their top bytes tell the two kinds apart. When a module is unloaded its
// entries are retired, and their handles answer nothing from then on.
#include <map>
#include <mutex>
#include <vector>

#include "kernel/module_table.h"

namespace {

constexpr uint32_t kInfoTag = 0x52000000u;  // HRSRC
constexpr uint32_t kDataTag = 0x47000000u;  // HGLOBAL
constexpr uint32_t kTagMask = 0xFF000000u;
constexpr uint32_t kIndexMask = 0x00FFFFFFu;

struct Found {
  HMODULE module;
  const CeResourceEntry* entry;  // null once the module is gone
};

struct FoundList {
  std::mutex lock;
  std::vector<Found> found;  // index + 1 is the handle's low part
  std::map<const CeResourceEntry*, uint32_t> byEntry;
};

FoundList& List() {
  static FoundList* list = new FoundList;  // lives as long as the process
  return *list;
}

WCHAR Upper(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

// A name or type as asked: a number, or a text to compare without regard
// to case. "#123" is the number 123.
struct Key {
  bool isNumber = false;
  uint32_t number = 0;
  LPCWSTR text = nullptr;
};

bool MakeKey(LPCWSTR p, Key* key) {
  if (p == nullptr) return false;
  if (IS_INTRESOURCE(p)) {
    key->isNumber = true;
    key->number = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    return key->number != 0;
  }
  if (p[0] == u'#') {
    uint32_t n = 0;
    const WCHAR* q = p + 1;
    if (*q == 0) return false;
    for (; *q != 0; ++q) {
      if (*q < u'0' || *q > u'9') return false;
      n = n * 10 + static_cast<uint32_t>(*q - u'0');
      if (n > 0xFFFF) return false;
    }
    key->isNumber = true;
    key->number = n;
    return n != 0;
  }
  key->text = p;
  return *p != 0;
}

bool Matches(const Key& key, const WCHAR* text, uint32_t number) {
  if (key.isNumber) return text == nullptr && number == key.number;
  if (text == nullptr) return false;
  const WCHAR* a = key.text;
  const WCHAR* b = text;
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (Upper(*a) != Upper(*b)) return false;
  }
  return *a == 0 && *b == 0;
}

const Found* Lookup(uint32_t handle, uint32_t tag) {
  if ((handle & kTagMask) != tag) return nullptr;
  uint32_t index = handle & kIndexMask;
  FoundList& list = List();
  if (index == 0 || index > list.found.size()) return nullptr;
  const Found& f = list.found[index - 1];
  return f.entry == nullptr ? nullptr : &f;
}

}  // namespace

void ce::kernel::ForgetModuleResources(HMODULE module) {
  FoundList& list = List();
  std::lock_guard<std::mutex> hold(list.lock);
  for (Found& f : list.found) {
    if (f.module == module && f.entry != nullptr) {
      list.byEntry.erase(f.entry);
      f.entry = nullptr;
    }
  }
}

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  bool known = false;
  const CeResourceTable* table = ce::kernel::ModuleResources(hModule, &known);
  if (!known) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  Key name, type;
  if (!MakeKey(lpName, &name) || !MakeKey(lpType, &type)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (hModule == 0) hModule = GetModuleHandleW(nullptr);
  bool typeSeen = false;
  for (uint32_t i = 0; table != nullptr && i < table->count; ++i) {
    const CeResourceEntry* e = &table->entries[i];
    if (!Matches(type, e->typeName, e->typeId)) continue;
    typeSeen = true;
    if (!Matches(name, e->name, e->nameId)) continue;
    FoundList& list = List();
    std::lock_guard<std::mutex> hold(list.lock);
    auto it = list.byEntry.find(e);
    uint32_t index;
    if (it != list.byEntry.end()) {
      index = it->second;
    } else {
      if (list.found.size() >= kIndexMask) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
      }
      list.found.push_back({hModule, e});
      index = static_cast<uint32_t>(list.found.size());
      list.byEntry.emplace(e, index);
    }
    return kInfoTag | index;
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return 0;
}

HGLOBAL LoadResource(HMODULE /*hModule*/, HRSRC hResInfo) {
  FoundList& list = List();
  std::lock_guard<std::mutex> hold(list.lock);
  if (Lookup(hResInfo, kInfoTag) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return kDataTag | (hResInfo & kIndexMask);
}

const void* LockResource(HGLOBAL hResData) {
  FoundList& list = List();
  std::lock_guard<std::mutex> hold(list.lock);
  const Found* f = Lookup(hResData, kDataTag);
  return f == nullptr ? nullptr : f->entry->data;
}

DWORD SizeofResource(HMODULE /*hModule*/, HRSRC hResInfo) {
  FoundList& list = List();
  std::lock_guard<std::mutex> hold(list.lock);
  const Found* f = Lookup(hResInfo, kInfoTag);
  if (f == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return f->entry->size;
}
