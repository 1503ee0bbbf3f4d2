// The counter saves that fail, told: the item saves its counters silently
// (as the phone does), so the host watches each save's outcome and says so
// once when saves start failing (a full disk), and once when one lands
// again. While they fail, the instance lock's file carries the reason for
// `norvane status` (lock_note in instance_lock.h), written in place, so it
// gets through on a full disk too.
#pragma once

#include <string>

#include "ce/types.h"

namespace today {

// Starts (or with false ends) watching the counter file's saves.
void WatchCounterSaves(bool on);
// The outcome of one save step (ERROR_SUCCESS: a save landed). Called by the
// watch on the saving thread.
void OnCounterSaveStep(DWORD error);
// The words for a save step's error: "the disk is full", ...
std::string SaveErrorText(DWORD error);

}  // namespace today
