// The whole of `norvane`: every subcommand over CLI11's command line, in
// the library the program loads for whatever the quick answers leave
// (quick_history.h).
#include "host/cli/program.h"

#include <cstdio>

#include "host/cli/commands.h"
#include "host/cli/device_folder.h"
#include "host/common/cli_parse.h"
#include "host/common/connections.h"

namespace cli {

int RunProgram(int argc, char** argv) {
  CLI::App app("The Norvane traffic and cost meter from the terminal.", "norvane");
  app.require_subcommand(1, 1);
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // The subcommands (made after this) hand what they do not know to the
  // program, so a global option may come before or after them.
  app.fallthrough();
  app.set_version_flag("--version", "norvane " NORVANE_VERSION, "the program's version");
  Globals globals;
  app.add_option("--root", globals.root, "device folder (default: norvane-today's), before or after the subcommand")
      ->type_name("DIR")
      ->check([](const std::string& v) { return v.empty() ? std::string("needs a folder") : std::string(); });
  app.add_option("-c,--connection", globals.connection,
                 "the connection to work on (default: \"default\"), before or after the subcommand")
      ->type_name("NAME")
      ->check([](const std::string& v) {
        std::string why;
        return today::ValidConnectionName(v, &why) ? std::string() : why;
      });
  Action run;
  AddStatusCommand(app, globals, &run);
  AddConfigCommand(app, globals, &run);
  AddLogCommand(app, globals, &run);
  AddChartCommand(app, globals, &run);
  AddHistoryCommand(app, globals, &run);
  AddLiveCommand(app, globals, &run);
  AddConnectionCommand(app, globals, &run);
  AddServeCommand(app, globals, &run);
  std::string missing = today::OptionMissingValue(app, std::vector<std::string>(argv + 1, argv + argc));
  if (!missing.empty()) {
    std::fprintf(stderr, "norvane: %s needs a value\n(try norvane --help)\n", missing.c_str());
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ExtrasError& e) {
    // In the order given (CLI11's own message lists them last first).
    std::string words;
    for (const std::string& w : app.remaining(true)) words += (words.empty() ? "" : " ") + w;
    std::fprintf(stderr, "norvane: %s\n(try norvane --help)\n",
                 words.empty() ? e.what() : ("not expected here: " + words).c_str());
    return kExitUsage;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "norvane: %s\n(try norvane --help)\n", e.what());
    return kExitUsage;
  }
  if (int rc = ChooseFolder(&globals)) return rc;
  return run ? run() : kExitUsage;
}

}  // namespace cli
