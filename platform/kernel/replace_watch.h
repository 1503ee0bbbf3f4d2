// The watch on one file's replacement (ce::device::WatchReplacement): the
// hook MoveFileExW runs just before its rename. Internal to the platform.
#pragma once

#include <string_view>

#include "ce/types.h"

namespace ce::kernel {

// The save-outcome watch (ce::device::WatchSaveOutcome): whether a relative
// host path is the watched temporary or target, and the report of a step.
bool IsWatchedSaveTemp(std::string_view rel);
bool IsWatchedSaveTarget(std::string_view rel);
void ReportSaveStep(DWORD error);

// Called by MoveFileExW before it renames `sourceName` (in the open folder
// `sourceDir`) over the relative host path `targetRel`.
void BeforeReplacement(std::string_view targetRel, int sourceDir, const char* sourceName);
// The same for a target given as its folder and name (ReplaceFileAtomically).
void BeforeReplacement(std::string_view folder, std::string_view name, int sourceDir, const char* sourceName);

}  // namespace ce::kernel
