// A small file of the meter's own outputs (the metrics file, the session
// file) replaced whole: written to a temporary beside it, then renamed over
// it, so a reader sees the previous version or the new one, never a part.
#pragma once

#include <string>
#include <string_view>

namespace figures {

// Writes `text` to `temp`, then renames it to `path`. On failure the
// temporary is removed, `path` keeps its previous version and *error names
// `path` (or `temp` when it cannot be made) with the system's reason. Makes
// no heap allocation unless it fails.
bool ReplaceWhole(const std::string& temp, const std::string& path, std::string_view text, std::string* error);

}  // namespace figures
