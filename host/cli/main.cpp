// norvane: the meter from the terminal. Subcommands status, config, log,
// chart, history, live, connection and serve over the device folders that
// norvane-today uses. The history's common queries are answered here
// (quick_history.h); for everything else the whole program is loaded from
// its library, with the platform and CLI11's command tree, and runs.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "host/cli/commands.h"
#include "host/cli/library_path.h"
#include "host/cli/program.h"
#include "host/cli/quick_history.h"

#ifndef NORVANE_PROGRAM_LIBRARY_PATH
#define NORVANE_PROGRAM_LIBRARY_PATH ""
#endif
#ifndef NORVANE_INSTALLED_PROGRAM_LIBRARY
#define NORVANE_INSTALLED_PROGRAM_LIBRARY ""
#endif

int main(int argc, char** argv) {
  int status = 0;
  if (cli::AnswerQuickly(argc, argv, &status)) return status;
  std::string path = cli::LibraryPath(NORVANE_INSTALLED_PROGRAM_LIBRARY, NORVANE_PROGRAM_LIBRARY_PATH);
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto entry = library ? reinterpret_cast<ProgramEntry>(dlsym(library, kProgramEntrySymbol)) : nullptr;
  if (!entry) {
    const char* why = dlerror();
    return cli::Fail("the program's library cannot be loaded: " + std::string(why ? why : path));
  }
  return entry(argc, argv);
}
