// The folder a command works on, from --root and -c.
#include <filesystem>

#include "host/cli/commands.h"
#include "host/common/connections.h"

namespace cli {

int ChooseFolder(Globals* g) {
  if (!g->root.empty() && !g->connection.empty()) return UsageError("--root and -c both name the folder; give one");
  if (!g->root.empty()) return 0;
  std::string error;
  if (!today::DataFolder(&g->data, &error)) return Fail(error);
  g->root = today::ConnectionFolder(g->data, g->connection.empty() ? today::kDefaultConnection : g->connection);
  std::error_code ec;
  if (!g->connection.empty() && g->connection != today::kDefaultConnection && !std::filesystem::is_directory(g->root, ec))
    return Fail("no connection \"" + g->connection + "\" (norvane connection list shows them; norvane connection add " +
                g->connection + " makes one)");
  return 0;
}

}  // namespace cli
