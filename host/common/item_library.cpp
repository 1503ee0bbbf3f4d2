// Loading the item library through the device's module loader.
#include "host/common/item_library.h"

#if __has_include("ce/module.h")
#include "ce/module.h"
// Picks one of two sets of the same three functions, so callers build unchanged with or without
// the module loader.
#define NORVANE_HAVE_MODULES 1
#else
#define NORVANE_HAVE_MODULES 0
#endif

namespace today {

#if NORVANE_HAVE_MODULES

bool LoadItemLibrary(const std::u16string& path, ItemLibrary* library, std::string* error) {
  *library = ItemLibrary{};
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) {
    *error = "cannot load the item library (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  auto entry = GetProcAddress(module, MAKEINTRESOURCE(ORDINAL_INITIALIZECUSTOMITEM));
  if (!entry) {
    *error = "the item library has no entry with ordinal 240";
    FreeLibrary(module);
    return false;
  }
  library->module = module;
  library->entry = reinterpret_cast<PFNCUSTOMINITIALIZEITEM>(entry);
  library->api = FindItemApi(*library);
  return true;
}

// Clearing the struct makes a second call do nothing, as `module` is 0 by then.
void UnloadItemLibrary(ItemLibrary* library) {
  if (library->module) FreeLibrary(library->module);
  *library = ItemLibrary{};
}

const ItemApi* FindItemApi(const ItemLibrary& library) {
  if (!library.module) return nullptr;
  auto get = reinterpret_cast<PFNGETITEMAPI>(GetProcAddress(library.module, MAKEINTRESOURCE(kItemApiOrdinal)));
  const ItemApi* api = get ? get() : nullptr;
  // A table of another build may lay its members out differently.
  if (!api || api->size != sizeof(ItemApi) || api->version != kItemApiVersion) return nullptr;
  return api;
}

#else  // no module loader on this device yet

bool LoadItemLibrary(const std::u16string&, ItemLibrary* library, std::string* error) {
  *library = ItemLibrary{};
  *error = "this device has no module loader";
  return false;
}

void UnloadItemLibrary(ItemLibrary* library) { *library = ItemLibrary{}; }

const ItemApi* FindItemApi(const ItemLibrary&) { return nullptr; }

#endif

}  // namespace today
