// norvane: the meter from the terminal. Subcommands status, config, log,
// chart and connection over the device folders that norvane-today uses.
#include <cstdio>

#include "host/cli/commands.h"
#include "host/cli/device_folder.h"
#include "host/common/cli_parse.h"
#include "host/common/connections.h"

namespace cli {

int Fail(const std::string& message) {
  std::fprintf(stderr, "norvane: %s\n", message.c_str());
  return kExitFailure;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "norvane: %s\n", message.c_str());
  return kExitUsage;
}

}  // namespace cli

int main(int argc, char** argv) {
  CLI::App app("The Norvane traffic and cost meter from the terminal.", "norvane");
  app.require_subcommand(1, 1);
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // The subcommands (made after this) hand what they do not know to the
  // program, so a global option may come before or after them.
  app.fallthrough();
  app.set_version_flag("--version", "norvane " NORVANE_VERSION, "the program's version");
  cli::Globals globals;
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
  cli::Action run;
  cli::AddStatusCommand(app, globals, &run);
  cli::AddConfigCommand(app, globals, &run);
  cli::AddLogCommand(app, globals, &run);
  cli::AddChartCommand(app, globals, &run);
  cli::AddHistoryCommand(app, globals, &run);
  cli::AddLiveCommand(app, globals, &run);
  cli::AddConnectionCommand(app, globals, &run);
  std::string missing = today::OptionMissingValue(app, std::vector<std::string>(argv + 1, argv + argc));
  if (!missing.empty()) {
    std::fprintf(stderr, "norvane: %s needs a value\n(try norvane --help)\n", missing.c_str());
    return cli::kExitUsage;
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
    return cli::kExitUsage;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "norvane: %s\n(try norvane --help)\n", e.what());
    return cli::kExitUsage;
  }
  if (int rc = cli::ChooseFolder(&globals)) return rc;
  return run ? run() : cli::kExitUsage;
}
