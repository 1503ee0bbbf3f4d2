// CLI11's parse errors turned into the hosts' messages.
#include "host/common/cli_parse.h"

#include <cctype>

namespace today {
namespace {

bool LooksLikeOption(const std::string& a) {
  return a.size() >= 2 && a[0] == '-' && (a[1] == '-' || std::isalpha(static_cast<unsigned char>(a[1])));
}

// The first option that takes a value but is followed by another option
// (or nothing) instead: CLI11 would take "--headless" as the folder of
// "--root --headless". Empty when there is none.
// The option named `name` in `app` or any of its subcommands, or null.
const CLI::Option* FindOption(const CLI::App& app, const std::string& name) {
  for (const CLI::Option* option : app.get_options())
    if (option->check_name(name)) return option;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    if (const CLI::Option* option = FindOption(*sub, name)) return option;
  return nullptr;
}

}  // namespace

std::string OptionMissingValue(const CLI::App& app, const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") break;
    if (!LooksLikeOption(a) || a.find('=') != std::string::npos) continue;
    const CLI::Option* option = FindOption(app, a);
    if (!option || option->get_expected_min() == 0) continue;
    if (i + 1 >= args.size() || LooksLikeOption(args[i + 1])) return a;
    ++i;
  }
  return "";
}

bool ParseCommandLine(CLI::App& app, const std::vector<std::string>& args, std::string* error) {
  std::string missing = OptionMissingValue(app, args);
  if (!missing.empty()) {
    *error = missing + " needs a value";
    return false;
  }
  // CLI11 takes its arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
    return true;
  } catch (const CLI::ExtrasError&) {
    auto stray = app.remaining();
    std::string first = stray.empty() ? std::string("?") : stray.front();
    *error = "unknown option \"" + first + "\"";
  } catch (const CLI::ArgumentMismatch&) {
    std::string name = OptionMissingValue(app, args);
    *error = name.empty() ? "an option is missing its value" : name + " needs a value";
  } catch (const CLI::ParseError& e) {
    std::string name = OptionMissingValue(app, args);
    *error = name.empty() ? std::string(e.what()) : name + " needs a value";
  }
  return false;
}

}  // namespace today
