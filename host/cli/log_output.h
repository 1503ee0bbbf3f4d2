// The session log printed: the sessions, or a table per day or month, as
// aligned text (like vnstat -d / -m), JSON or CSV.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "host/cli/log_reader.h"
#include "host/cli/log_tables.h"

namespace cli {

enum class OutputForm { Text, Json, Csv };

// `skipped` goes into the JSON document ("skipped"); the text forms leave
// the note about it to the caller.
void PrintTable(const LogTable& table, Grouping grouping, OutputForm form, int skipped);
// The records that started on or after `sinceDay` (0: all).
// The sessions as `norvane log --json` prints them.
nlohmann::json SessionsJson(const std::vector<LogRecord>& records, int sinceDay, int skipped);
void PrintSessions(const std::vector<LogRecord>& records, int sinceDay, OutputForm form, int skipped);

}  // namespace cli
