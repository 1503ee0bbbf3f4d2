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
  std::string root;        // the device folder (--root, -c's, else the default connection's)
  std::string connection;  // -c NAME as given; empty without
  std::string data;        // the data folder of the connections; empty with --root
};

using Action = std::function<int()>;

void AddStatusCommand(CLI::App& app, const Globals& globals, Action* run);
void AddConfigCommand(CLI::App& app, const Globals& globals, Action* run);
void AddLogCommand(CLI::App& app, const Globals& globals, Action* run);
void AddChartCommand(CLI::App& app, const Globals& globals, Action* run);
void AddHistoryCommand(CLI::App& app, const Globals& globals, Action* run);
void AddLiveCommand(CLI::App& app, const Globals& globals, Action* run);
void AddConnectionCommand(CLI::App& app, const Globals& globals, Action* run);
void AddServeCommand(CLI::App& app, const Globals& globals, Action* run);

// Settles the folder the command works on from --root and -c (connections.h):
// 0, or the exit status after saying why (both given, no data folder, a
// connection never added).
int ChooseFolder(Globals* globals);
// True when the user named no folder (neither --root nor -c).
inline bool NoFolderNamed(const Globals& g) { return !g.data.empty() && g.connection.empty(); }

// "norvane: MESSAGE" on standard error; answers kExitFailure.
int Fail(const std::string& message);
// The same for a usage error; answers kExitUsage.
int UsageError(const std::string& message);

}  // namespace cli
