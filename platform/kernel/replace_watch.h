// The watch on one file's replacement (ce::device::WatchReplacement): the
// hook MoveFileExW runs just before its rename. Internal to the platform.
#pragma once

#include <string_view>

namespace ce::kernel {

// Called by MoveFileExW before it renames `sourceName` (in the open folder
// `sourceDir`) over the relative host path `targetRel`.
void BeforeReplacement(std::string_view targetRel, int sourceDir, const char* sourceName);
// The same for a target given as its folder and name (ReplaceFileAtomically).
void BeforeReplacement(std::string_view folder, std::string_view name, int sourceDir, const char* sourceName);

}  // namespace ce::kernel
