// norvane-rc SCRIPT -o OUTPUT.cpp [-I DIR]...: compiles a resource script
// into the C++ source of a module's resource table. A rejected script is
// reported as FILE:LINE: REASON and the exit status is 1, so a build fails.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "rc/rc_compiler.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: norvane-rc SCRIPT.rc -o OUTPUT.cpp [-I DIR]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string script, output;
  std::vector<std::string> includeDirs;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (arg == "-I" && i + 1 < argc) {
      includeDirs.push_back(argv[++i]);
    } else if (!arg.empty() && arg[0] != '-' && script.empty()) {
      script = arg;
    } else {
      return Usage();
    }
  }
  if (script.empty() || output.empty()) return Usage();

  std::vector<rc::Resource> resources;
  rc::Error error;
  if (!rc::Compile(script, includeDirs, rc::ReadHostFile, &resources, &error)) {
    std::fprintf(stderr, "%s\n", error.Text().c_str());
    return 1;
  }
  std::string source = rc::EmitTable(resources, script.substr(script.find_last_of('/') + 1));
  // Written beside and renamed, so a failed run never leaves half a file.
  std::string temp = output + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
      std::fprintf(stderr, "norvane-rc: cannot write %s\n", temp.c_str());
      std::remove(temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "norvane-rc: cannot write %s\n", output.c_str());
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
