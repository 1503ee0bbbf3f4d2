// Reading the values of a hive file's section for tests (see hive_values.h).
#include "support/hive_values.h"

#include <algorithm>

#include "support/device_fixture.h"

std::ostream& operator<<(std::ostream& os, const StoredValue& v) {
  return os << v.name << ":" << v.type << "/" << v.bytes;
}

std::vector<StoredValue> ValuesInFile(const std::string& file, const std::string& section) {
  std::string text = ReadHostFile(file);
  // Join hex data continued over several lines.
  for (size_t at; (at = text.find("\\\n")) != std::string::npos;) {
    // Skips the backslash, the newline and the next line's indent, so the hex list continues
    // without a gap.
    size_t end = at + 2;
    while (end < text.size() && text[end] == ' ') ++end;
    text.erase(at, end - at);
  }
  std::vector<StoredValue> values;
  size_t at = text.find("[" + section + "]\n");
  if (at == std::string::npos) return values;
  at = text.find('\n', at) + 1;
  // Each value line starts with a quote; a blank line or the next section's header ends the loop.
  while (at < text.size() && text[at] == '"') {
    size_t nl = text.find('\n', at);
    std::string line = text.substr(at, nl - at);
    size_t eq = line.find("\"=");
    // `eq` is the index of the closing quote: for "DayLimit" it is 9, so 8 characters are taken
    // from index 1.
    StoredValue v{line.substr(1, eq - 1), "", 0};
    std::string data = line.substr(eq + 2);
    if (data.rfind("dword:", 0) == 0) {
      v.type = "dword", v.bytes = 4;
    } else if (data.rfind("hex:", 0) == 0) {
      v.type = "hex";
      // Bytes are separated by commas, so 01,02,03 has two commas and three bytes; a bare "hex:"
      // is an empty value.
      v.bytes = data.size() == 4 ? 0 : size_t(std::count(data.begin(), data.end(), ',')) + 1;
    }
    values.push_back(v);
    at = nl + 1;
  }
  return values;
}
