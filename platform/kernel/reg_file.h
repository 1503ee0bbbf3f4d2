// A registry hive in memory and its text form, the ".reg" export format:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\SOFTWARE\Norvane]
//   "DayLimit"=dword:000001f4
//   "currency"=hex:55,00,53,00,44,00,00,00,00,00,00,00
//   "name"="text with \"quotes\" and \\ backslashes"
//   "other"=hex(7):41,00,00,00
//
// The text is UTF-8 (a UTF-8 or UTF-16LE byte-order mark is accepted);
// comment lines start with ";"; long hex data continues on the next line
// after a trailing "\".
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ce/registry.h"

namespace ce::kernel {

struct RegValue {
  std::u16string name;  // as first stored; "" is the key's default value
  DWORD type = 0;
  std::vector<BYTE> data;
};

// A key's values in the order they were first stored (the file's order),
// found by folded name through `index`. Change them only through the calls
// below, which keep the index true.
struct RegKey {
  std::u16string path;  // beneath the hive, "\"-separated, case as created; "" is the hive's root
  std::vector<RegValue> values;
  std::unordered_map<std::u16string, size_t> index;  // folded name -> position in values
};

// Keys by folded path; a key's parents are always present.
struct Hive {
  std::map<std::u16string, RegKey> keys;
};

// Case folding for key paths and value names.
std::u16string FoldCase(const std::u16string& text);
// A key path with its empty components dropped ("a", "", "b" between the
// backslashes give "a" and "b" with one backslash), case kept:
// the form the hive keeps its keys under (folded with FoldCase).
std::u16string NormaliseKeyPath(std::u16string_view path);
// Adds a key and its missing parents (path already normalised).
RegKey& AddKey(Hive* hive, const std::u16string& path);
// The value of that name (case folded), in constant time; null when absent.
RegValue* FindValue(RegKey* key, const std::u16string& name);
// Stores a new value at `position` (at the end by default); its name must
// not be present yet.
RegValue& InsertValue(RegKey* key, RegValue value, size_t position = SIZE_MAX);
// Takes the value out; false when absent. *position tells where it was.
bool EraseValue(RegKey* key, const std::u16string& name, RegValue* old, size_t* position);

// Whether a key or value name can be written to a hive file.
bool NameIsStorable(const std::u16string& name);

std::string FormatHive(const std::string& hiveName, const Hive& hive);
// Parses a hive file. On failure *error says "line N: why" and *hive is
// unspecified.
bool ParseHive(const std::string& text, const std::string& hiveName, Hive* hive, std::string* error);

}  // namespace ce::kernel
