// The item library as the Today screen loads it: by path with the device's
// module loader (which runs the library entry), the item entry found by
// ordinal 240, its API by ordinal 241, given back with FreeLibrary.
#pragma once

#include <string>

#include "ce/today.h"
#include "ce/types.h"
#include "today/item_api.h"

namespace today {

struct ItemLibrary {
  HMODULE module = 0;
  PFNCUSTOMINITIALIZEITEM entry = nullptr;
  const ItemApi* api = nullptr;  // FindItemApi's table; null for another item
};

// Loads the library at `path` and finds its item entry. False with a reason
// (and nothing left loaded) when either fails.
bool LoadItemLibrary(const std::u16string& path, ItemLibrary* library, std::string* error);
// Unloads a loaded library (its library entry runs) and clears `library`.
void UnloadItemLibrary(ItemLibrary* library);
// The item's API table of the loaded library (its ordinal kItemApiOrdinal);
// null when there is none or it is not the API this host was built with.
const ItemApi* FindItemApi(const ItemLibrary& library);

}  // namespace today
