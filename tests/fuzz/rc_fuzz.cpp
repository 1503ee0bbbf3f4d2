// Fuzzes the resource compiler on scripts from the input. The input holds
// up to four files separated by a line "#####": the script "main.rc", the
// header that any "#include" names, the icon every ".xpm" name reads, and
// any other file the script names. Compiling either fails with a file,
// line and reason, or succeeds and the resource table can be emitted.
#include <cstdlib>
#include <string>
#include <vector>

#include "rc/rc_compiler.h"

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() < 3) {
    size_t sep = input.find("\n#####\n", start);
    if (sep == std::string::npos) break;
    parts.push_back(input.substr(start, sep - start));
    start = sep + 7;
  }
  parts.push_back(input.substr(start));
  parts.resize(4);

  int reads = 0;
  rc::FileReader reader = [&](const std::string& path, std::string* content) {
    if (++reads > 64) return false;  // an include loop ends as a read failure
    if (EndsWith(path, "main.rc")) *content = parts[0];
    else if (EndsWith(path, ".h")) *content = parts[1];
    else if (EndsWith(path, ".xpm")) *content = parts[2];
    else if (!parts[3].empty()) *content = parts[3];
    else return false;
    return true;
  };
  std::vector<rc::Resource> resources;
  rc::Error error;
  if (rc::Compile("fuzz/main.rc", {"fuzz/include"}, reader, &resources, &error)) {
    std::string table = rc::EmitTable(resources, "main.rc");
    if (table.empty()) std::abort();
  } else if (error.reason.empty()) {
    std::abort();  // a rejection always says why
  }
  return 0;
}
