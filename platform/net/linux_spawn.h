// Running the system's network tools (ip, nmcli, mmcli) safely: by absolute
// path found in a fixed list of folders, with an argument vector (never
// through a shell), a minimal environment, no standard input, captured
// output and a time limit after which the program is killed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ce::linuxnet {

// Absolute path of an executable regular file `name` in the first of `dirs`
// that has one; empty when none does. `name` must be a plain file name and
// every folder an absolute path.
std::string FindTool(const std::vector<std::string>& dirs, std::string_view name);

struct CommandResult {
  bool started = false;   // false: could not be started; `failure` says why
  bool timedOut = false;  // killed at the time limit
  int exitCode = -1;      // exit status; -1 when killed by a signal
  std::string out;        // standard output, at most maxOutput bytes
  std::string err;        // standard error, at most maxOutput bytes
  std::string failure;    // why it could not be started
  bool Succeeded() const { return started && !timedOut && exitCode == 0; }
};

// Runs `path` with `args` (argv[1..]) and waits at most timeoutMs for it to
// finish; then it is killed (SIGKILL) and reaped. The environment is only
// PATH (fixed) and LANG=C/LC_ALL=C, so the output is not translated.
CommandResult RunCommand(const std::string& path, const std::vector<std::string>& args,
                         uint32_t timeoutMs, size_t maxOutput = 64 * 1024);

// One line for standard error describing a failed command, naming the
// program, its arguments, the outcome and the first line of its own error.
std::string DescribeFailure(const std::string& path, const std::vector<std::string>& args,
                            const CommandResult& result);

}  // namespace ce::linuxnet
