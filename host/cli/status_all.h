// norvane status without -c over several connections: one table (a row
// per connection and a total), a JSON array, or one metrics text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/figures/figures.h"

namespace cli {

// One connection's status in the forms the overview joins.
struct FolderStatus {
  figures::Figures figures;
  nlohmann::json json;  // the document `status -c NAME --json` prints
};

// Reads the status of the device folder `root` (named `connection`); false
// with a reason.
using ReadStatus = std::function<bool(const std::string& root, const std::string& connection, FolderStatus* out,
                                      std::string* error)>;

enum class StatusForm { kText, kJson, kPrometheus };

// Prints every connection of `data` in `form`. A connection that cannot be
// read is named on standard error and left out; the status is 1 then, else 0.
int PrintEveryConnection(const std::string& data, const std::vector<std::string>& names, StatusForm form,
                         const ReadStatus& read);

// The table: a row per connection (name, interface, session, the day's,
// month's and total traffic in MiB and money) and a total row, whose money
// is summed only where every connection's currency is the same.
std::string StatusTable(const std::vector<std::string>& names, const std::vector<figures::Figures>& all);

}  // namespace cli
