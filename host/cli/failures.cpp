// What a command says when it fails.
#include <cstdio>

#include "host/cli/commands.h"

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
