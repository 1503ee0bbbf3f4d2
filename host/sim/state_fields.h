// The item's state record as the runner reads it. The runner does not link
// the item's code: the loaded library's API (today/item_api.h, found by
// ordinal) gives it the item's own record, whose fields it reads through a
// table of names built from the same header the library was built with.
#pragma once

#include <string>

namespace scenario {

// The field's value as text: integers in decimal, texts as they stand,
// SYSTEMTIME as "YYYY-MM-DD HH:MM:SS" (its parts as "SessionStart.wHour").
// False when there is no field of that name.
bool ReadStateField(const void* record, const std::string& name, std::string* value);
bool IsStateField(const std::string& name);

}  // namespace scenario
