// norvane-rc: the resource compiler. It reads a resource script in the
// familiar .rc syntax (a subset: #include, #define, ICON, MENU, DIALOG and
// custom resources) and produces the binary resources and, from them, the
// C++ source of a module's resource table (ce/resource.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rc {

// A type or name: a number (1..65535) or a text (kept in upper case).
struct ResId {
  bool isText = false;
  uint16_t number = 0;
  std::string text;  // UTF-8
};

struct Resource {
  ResId type;
  ResId name;
  std::vector<uint8_t> data;
  std::string file;  // where it was declared
  int line = 0;
};

// Why a script was rejected: the file and line at fault and the reason.
struct Error {
  std::string file;
  int line = 0;
  std::string reason;
  std::string Text() const { return file + ":" + std::to_string(line) + ": " + reason; }
};

// Reads a file the script names (the script itself, included headers,
// icons and data files). False when the file cannot be read.
using FileReader = std::function<bool(const std::string& path, std::string* content)>;

// The reader of the host's file system.
bool ReadHostFile(const std::string& path, std::string* content);

// Compiles the script at `path`. Relative file names are looked up beside
// the file that names them, then in each of `includeDirs`. On success the
// resources are in *out in script order; otherwise *error says why.
bool Compile(const std::string& path, const std::vector<std::string>& includeDirs,
             const FileReader& read, std::vector<Resource>* out, Error* error);

// The C++ source that defines the module's resource table for `resources`.
std::string EmitTable(const std::vector<Resource>& resources, const std::string& scriptName);

}  // namespace rc
