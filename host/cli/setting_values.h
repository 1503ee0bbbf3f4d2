// A setting's value as the user types it and as the registry stores it:
// parsing with the table's checks (a refusal names the allowed range) and
// showing a stored value in the form `set` accepts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/settings_table.h"

namespace cli {

struct StoredValue {
  uint32_t type = 0;            // REG_DWORD or REG_BINARY
  std::vector<uint8_t> bytes;   // 4 bytes, or the whole text field
};

// False with a message naming the allowed values.
bool ParseSettingValue(const Setting& s, const std::string& text, StoredValue* out, std::string* error);
// The stored value shown as `set` would take it back ("on", "2.00", "1MB",
// "Red", the text). A value of the wrong size is shown as its bytes in hex.
std::string FormatSettingValue(const Setting& s, const StoredValue& value);
// What the table allows, for `list` and for refusals: "10..30 pixels", ...
std::string AllowedValues(const Setting& s);

// A limit as typed and as it is stored: the phone's value, and the large
// limit in MiB beside it when the phone's value is the marker 0xFFFFFFFF.
struct LimitValue {
  uint32_t limit = 0;
  uint32_t largeMB = 0;
};
// "off", money ("5.00", cents), or traffic with a unit: a number with up to
// three decimals and kB, MB, GB or TB (1024-based), rounded down to whole
// kB, 1MB..1024TB. Up to 4294967295 bytes it is the phone's value (large 0);
// beyond, the marker and the traffic in whole MiB (rounded down).
bool ParseLimitValue(const std::string& text, LimitValue* out);
// The limit in the form ParseLimitValue takes back: "off", "5.00", "500MB",
// "50GB", "2TB" (the largest unit that divides it).
std::string FormatLimitValue(const LimitValue& value);

// Parsers shared with the other commands. Money: whole cents, or currency
// units with up to two decimals ("2", "2.5", "2.00" with a dot are units).
bool ParseCents(const std::string& text, int64_t* cents);
// Bytes: a whole number, optionally followed by B, kB, MB or GB (1024-based,
// letter case ignored).
bool ParseSize(const std::string& text, int64_t* bytes);
std::string FormatSize(int64_t bytes);

}  // namespace cli
