// The whole of `norvane`, as a library the program loads (program.cpp) and
// tests can call.
#pragma once

namespace cli {

// Parses the command line and runs its subcommand; the exit status.
int RunProgram(int argc, char** argv);

}  // namespace cli

// The library's entry: the same, by a name dlsym finds.
inline constexpr const char* kProgramEntrySymbol = "norvane_program_main";
using ProgramEntry = int (*)(int argc, char** argv);
