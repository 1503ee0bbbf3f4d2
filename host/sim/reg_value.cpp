// Reading and describing the scenario language's registry values.
#include "host/sim/reg_value.h"

#include <cstdio>

#include "host/sim/script_values.h"

namespace scenario {

// Carries registry values between script arguments, the registry and printable text. ReadRegTarget
// and ReadRegValue take their tokens from Args and leave the reason there on failure, while
// QueryRegValue fetches what is stored and just returns false. Written and stored values both
// become a type with raw bytes, the shape DescribeRegValue prints.
bool ReadRegTarget(Args& args, RegTarget* target) {
  std::string key;
  if (!args.Word(&key, "registry key")) return false;
  if (!ParseHive(key, &target->root, &target->subkey))
    return args.Fail("registry key must start with HKCU\\ or HKLM\\, not \"" + key + "\"");
  return args.Text16(&target->name, "value name");
}

bool ReadRegValue(Args& args, RegValue* value, bool allowMissing) {
  if (allowMissing && args.Take("missing")) {
    value->missing = true;
    return true;
  }
  if (args.Take("dword")) {
    uint32_t v = 0;
    if (!args.U32(&v, "dword value")) return false;
    value->type = REG_DWORD;
    // Copies the number in the host's byte order; DescribeRegValue reads it back lowest byte
    // first, so the two agree on a little-endian host.
    value->bytes.assign(reinterpret_cast<const char*>(&v), sizeof v);
    return true;
  }
  if (args.Take("text")) {
    int64_t size = 0;
    std::u16string text;
    if (!args.Int(&size, "field size in bytes") || !args.Text16(&text, "text")) return false;
    if (size < 0 || size > 65536) return args.Fail("field size must be 0..65536 bytes");
    // Five UTF-16 units need 10 bytes, so a size of 10 is accepted with no room for a terminator.
    // This check also keeps the writes below inside the field.
    if (text.size() * 2 > size_t(size)) return args.Fail("the text does not fit the field");
    value->type = REG_BINARY;
    value->bytes.assign(size_t(size), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
      value->bytes[2 * i] = char(text[i] & 0xFF);
      value->bytes[2 * i + 1] = char(text[i] >> 8);
    }
    return true;
  }
  if (args.Take("hex")) {
    std::string hex;
    if (!args.Word(&hex, "hex bytes")) return false;
    if (!ParseHexBytes(hex, &value->bytes)) return args.Fail("hex bytes must be pairs of hex digits");
    value->type = REG_BINARY;
    return true;
  }
  if (args.Take("sz")) {
    std::u16string text;
    if (!args.Text16(&text, "text")) return false;
    value->type = REG_SZ;
    // This form appends where the others replace, so bytes must be empty on entry. "Hi" becomes 48
    // 00 69 00 and then the two-byte terminator, 6 bytes in all.
    for (char16_t c : text) {
      value->bytes.push_back(char(c & 0xFF));
      value->bytes.push_back(char(c >> 8));
    }
    value->bytes.append(2, '\0');
    return true;
  }
  return args.Fail(allowMissing ? "value must be dword, text, hex, sz or missing" : "value must be dword, text, hex or sz");
}

bool QueryRegValue(const RegTarget& target, RegValue* value) {
  HKEY key = 0;
  if (RegOpenKeyExW(target.root, target.subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0, type = 0;
  // The first call passes no buffer and only learns the size; the second fills a buffer of that
  // size.
  bool ok = RegQueryValueExW(key, target.name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  if (ok) {
    value->bytes.assign(size, '\0');
    ok = RegQueryValueExW(key, target.name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value->bytes.data()),
                          &size) == ERROR_SUCCESS;
    value->bytes.resize(size);
    value->type = type;
  }
  RegCloseKey(key);
  return ok;
}

std::string DescribeRegValue(const RegValue& value) {
  std::string out;
  switch (value.type) {
    case REG_DWORD: out = "dword"; break;
    case REG_SZ: out = "sz"; break;
    case REG_BINARY: out = "binary"; break;
    default: out = "type " + std::to_string(value.type); break;
  }
  if (value.type == REG_DWORD && value.bytes.size() == 4) {
    uint32_t v = 0;
    // Starts at the highest byte: 05 01 00 00 gives 0x105, printed as 261. A dword that is not 4
    // bytes long is printed as hex instead.
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(value.bytes[size_t(i)]);
    return out + " " + std::to_string(v);
  }
  out += " hex ";
  char hex[4];
  for (size_t i = 0; i < value.bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", uint8_t(value.bytes[i]));
    out += hex;
  }
  return out;
}

}  // namespace scenario
