// norvane-sim SCRIPT: the Today screen host on the simulated device, driven
// by a scenario script. Exit status 0 when every expectation held, 1 at the
// first that failed (or a step that could not be done), 2 for a malformed
// script or command line, 77 when a `skip` line ended the run.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ce/device.h"
#include "ce/gdi_debug.h"
#include "ce/net_script.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "host/common/cli_parse.h"
#include "host/common/instance_lock.h"
#include "host/common/item_path.h"
#include "host/common/today_screen.h"
#include "host/sim/runner.h"

namespace {

constexpr int kSkipped = 77;  // what CTest is told to take as a skipped test

const char kUsage[] =
    "usage: norvane-sim [--root DIR] [--library PATH] [--measure-only] SCRIPT\n"
    "  runs the scenario SCRIPT on the simulated device (see docs/scenarios.md)\n"
    "  --measure-only  draw as the headless Today host does: laid out, measured\n"
    "                  and logged as on screen, no pixel written\n"
    "       norvane-sim --version | --help\n";

struct SimOptions {
  std::string script, root, library = today::DefaultItemLibrary();
  bool measureOnly = false;
};

bool ParseArgs(int argc, char** argv, SimOptions* o, std::string* error) {
  CLI::App app("norvane-sim");
  app.set_help_flag();
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--root", o->root);
  app.add_option("--library", o->library);
  app.add_flag("--measure-only", o->measureOnly);
  std::vector<std::string> scripts;
  app.add_option("script", scripts)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  if (!today::ParseCommandLine(app, std::vector<std::string>(argv + 1, argv + argc), error)) return false;
  if (scripts.size() > 1) {
    *error = "one script only";
    return false;
  }
  if (scripts.empty()) {
    *error = "no script given";
    return false;
  }
  o->script = scripts.front();
  return true;
}

// False, with the failure and its line, when a step that was left waiting
// in a modal loop has failed since.
bool UnfinishedStepHeld(scenario::Runner& runner, std::string* failure, int* line) {
  if (!runner.unfinished || runner.unfinished(failure)) return true;
  *line = runner.unfinishedLine;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  SimOptions options;
  std::string error;
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::puts("norvane-sim " NORVANE_VERSION);
    return 0;
  }
  if (!ParseArgs(argc, argv, &options, &error)) {
    std::fprintf(stderr, "norvane-sim: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  std::ifstream in(options.script, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "norvane-sim: cannot read %s\n", options.script.c_str());
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<scenario::Command> commands;
  std::string scriptRoot;
  if (!scenario::CompileScript(options.script, text.str(), &commands, &scriptRoot, &error)) {
    std::fprintf(stderr, "norvane-sim: %s\n", error.c_str());
    return 2;
  }
  if (options.root.empty()) options.root = scriptRoot;

  // A fresh device folder unless the script or the command line names one.
  std::string tempRoot;
  if (options.root.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "norvane-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("norvane-sim: cannot make a device folder");
      return 1;
    }
    tempRoot = options.root = pattern;
  }
  ce::gdi::SetRasterising(!options.measureOnly);
  ce::device::Options device;
  device.kind = ce::device::Kind::Simulated;
  device.root = options.root;
  if (!today::LockDeviceFolder(options.root, &error)) {
    std::fprintf(stderr, "norvane-sim: %s\n", error.c_str());
    return 1;
  }
  if (!ce::device::Boot(device, &error)) {
    std::fprintf(stderr, "norvane-sim: %s\n", error.c_str());
    return 1;
  }
  SYSTEMTIME start{2008, 1, 2, 1, 0, 0, 0, 0};  // Tuesday 1 January 2008, 00:00
  ce::sim::SetLocalTime(start);

  scenario::Runner runner;
  runner.scriptPath = options.script;
  runner.net = ce::net::InstallScripted();
  runner.libraryPath = std::u16string(options.library.begin(), options.library.end());
  int status = 0;
  std::string failure;
  int failedLine = 0;
  ce::sim::RunScript(
      [] {
        MSG msg;
        while (GetMessageW(&msg, 0, 0, 0) > 0) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      },
      [&] {
        for (const scenario::Command& c : commands) {
          if (!UnfinishedStepHeld(runner, &failure, &failedLine)) {
            status = 1;
            break;
          }
          runner.line = c.line;
          if (!c.run(runner, &failure)) {
            failedLine = c.line;
            status = runner.skipped ? kSkipped : 1;
            break;
          }
        }
      });
  // A step that waited for a box still open at the end ended with the run.
  if (!status && !UnfinishedStepHeld(runner, &failure, &failedLine)) status = 1;
  // Closed here, after every loop the script left open (a menu, a dialog, a
  // message box) has ended with the run's WM_QUIT, so the library is never
  // unloaded beneath its own code.
  today::CloseTodayScreen();
  std::fflush(stdout);
  if (status) std::fprintf(stderr, "%s:%d: %s\n", options.script.c_str(), failedLine, failure.c_str());
  ce::net::UninstallNetwork();
  ce::sim::ResetWindowSystem();
  ce::device::Shutdown();
  if (!tempRoot.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempRoot, ec);
  }
  return status;
}
