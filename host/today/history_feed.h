// norvane-today's side of the history: at each look after a poll it notes
// the loaded item's running session, and at each counter save it adds what
// the save covers to the history of the device folder (host/history/).
#pragma once

#include <string>

#include "host/history/tracker.h"

namespace today {

// Names <root>/history.sqlite, opened (or made) at the first look or save
// after this, so the first line is printed without waiting on it; then it
// takes up where its last write left off. `continuing`: the network's
// counting baseline was restored, so a running session counts on from that
// write, carrying the part of a `unitBytes` unit its save did not hold. A
// history that cannot be opened is told on standard error and the meter
// runs without one. SQLite gets memory of its own here (history/memory.h).
void StartHistory(const std::string& root, bool continuing, uint32_t unitBytes);
// After each paint of the item.
void ObserveHistory();
// As each new version of the counter file is put in place.
void SaveHistory();
void EndHistory();

// The item's record as the history sees it (the one place that reads it).
history::Observation ObservationOfItem();

}  // namespace today
