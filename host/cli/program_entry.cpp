// The entry of the program's library (libnorvane_cli.so), the one name it
// exports. Nothing is thrown out of it: the program that loads it has a C++
// runtime of its own.
#include <cstdio>
#include <exception>

#include "host/cli/program.h"

extern "C" __attribute__((visibility("default"))) int norvane_program_main(int argc, char** argv) {
  try {
    return cli::RunProgram(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "norvane: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "norvane: an unexpected failure\n");
  }
  return 1;
}
