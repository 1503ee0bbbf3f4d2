// The subcommands of `norvane`. Each adds itself to the program's command
// line and, when chosen, runs with the options the user gave. Exit status:
// 0 done, 1 a failure it explains, 2 a usage error.
#pragma once

#include <functional>
#include <string>

#include <CLI/CLI.hpp>

namespace cli {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Globals {
  std::string root;  // the device folder (--root, else the default)
};

using Action = std::function<int()>;

void AddStatusCommand(CLI::App& app, const Globals& globals, Action* run);
void AddConfigCommand(CLI::App& app, const Globals& globals, Action* run);
void AddLogCommand(CLI::App& app, const Globals& globals, Action* run);
void AddChartCommand(CLI::App& app, const Globals& globals, Action* run);
void AddHistoryCommand(CLI::App& app, const Globals& globals, Action* run);
void AddLiveCommand(CLI::App& app, const Globals& globals, Action* run);

// "norvane: MESSAGE" on standard error; answers kExitFailure.
int Fail(const std::string& message);
// The same for a usage error; answers kExitUsage.
int UsageError(const std::string& message);

}  // namespace cli
