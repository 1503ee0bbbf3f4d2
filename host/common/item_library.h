// The item library as the Today screen loads it: by path with the device's
// module loader (which runs the library entry), the item entry found by
// ordinal 240, given back with FreeLibrary.
#pragma once

#include <string>

#include "ce/today.h"
#include "ce/types.h"

namespace today {

struct ItemLibrary {
  HMODULE module = 0;
  PFNCUSTOMINITIALIZEITEM entry = nullptr;
};

// Loads the library at `path` and finds its item entry. False with a reason
// (and nothing left loaded) when either fails.
bool LoadItemLibrary(const std::u16string& path, ItemLibrary* library, std::string* error);
// Unloads a loaded library (its library entry runs) and clears `library`.
void UnloadItemLibrary(ItemLibrary* library);
// A named export of the loaded library (a data or function symbol); null when
// there is none.
void* FindExport(const ItemLibrary& library, const char16_t* name);

}  // namespace today
