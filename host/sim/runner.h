// The scenario runner's context: what a running script has set up and seen,
// shared by the commands. Commands run on the script's driver thread; what
// touches windows goes through ce::sim::OnUi.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/net_script.h"
#include "host/sim/script_lexer.h"

namespace scenario {

struct Runner {
  std::string scriptPath;
  std::FILE* out = stdout;             // the transcript goes here as it is made, never kept
  std::optional<ce::net::ScriptedNetwork> net;
  std::map<std::string, HRASCONN> connections;  // by the script's entry name, the latest
  std::u16string libraryPath;
  bool screenOpen = false;
  uint64_t paintsMark = 0;             // item paints counted by the last `expect paints`
  size_t messageBoxesSeen = 0;         // message boxes matched so far
  size_t debugSeen = 0;                // debug lines matched so far
  size_t notificationsSeen = 0;        // notifications (shell bubbles) matched so far
  LRESULT lastResult = 0;              // the answer of the last `send`
  bool skipped = false;                // a `skip` line ended the run early: not a failure
  int line = 0;                        // the line of the command that runs
  // A step left waiting in a modal loop (a `load` whose item shows a message
  // box) and its line: true while it waits or once it has done its work,
  // false with the failure once it has failed. Asked before each later
  // command and after the run.
  std::function<bool(std::string* failure)> unfinished;
  int unfinishedLine = 0;

  void Print(std::string_view line);  // one transcript line
};

// A command ready to run: false with what was expected and what was found
// (or, after a `skip` that applies, with runner.skipped set and the reason).
using Action = std::function<bool(Runner&, std::string* failure)>;

struct Command {
  int line = 0;
  Action run;
};

// Turns one script line into a command; false with the reason when the line
// is malformed (unknown command, missing or bad argument).
bool CompileLine(const ScriptLine& line, Command* command, std::string* error);

// Every line; false with "FILE:LINE: reason" at the first malformed one.
bool CompileScript(const std::string& path, const std::string& text, std::vector<Command>* commands,
                   std::string* rootOut, std::string* error);

}  // namespace scenario
