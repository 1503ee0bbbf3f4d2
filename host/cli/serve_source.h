// What `norvane serve` shows, read from the device folders as `norvane
// status` and `norvane log` read them: read-only, one request at a time.
#pragma once

#include <string>

#include "host/cli/commands.h"
#include "host/serve/routes.h"

namespace cli {

// The page's sessions list: the log's last this many sessions.
inline constexpr size_t kServedSessions = 50;

// The figures of every connection (of the one folder, when --root or -c
// named one).
serve::Source FolderSource(const Globals& globals);

}  // namespace cli
