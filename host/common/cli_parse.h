// Command lines of the host programs, parsed with CLI11 into plain strings
// and flags; each program checks the values itself, with its own messages.
// CLI11 gives the syntax: "--name VALUE" and "--name=VALUE", an option that
// takes a value refuses another option as that value, unknown options and
// stray arguments are errors.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace today {

// Parses `args` (argv[1..]) into `app`. False with a message that names the
// option at fault: "--root needs a value", "unknown option \"--x\"", ...
// The first option that takes a value but is followed by another option or
// by nothing ("--root --headless"), searched in `app` and its subcommands;
// empty when there is none. CLI11 itself would take the option as the value.
std::string OptionMissingValue(const CLI::App& app, const std::vector<std::string>& args);

bool ParseCommandLine(CLI::App& app, const std::vector<std::string>& args, std::string* error);

}  // namespace today
