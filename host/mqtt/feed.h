// norvane-today's Home Assistant feed: set up from the command line before
// the meter runs, fed with the figures read after each counter save (the
// same reading as the metrics file's), stopped after the meter's last tick.
#pragma once

#include <string>

#include "core/meter_state.h"
#include "host/figures/figures.h"

namespace mqtt {

// Checks --mqtt-auth's file (when given) for the broker `url`: false with a
// reason, and nothing started.
bool PrepareFeed(const std::string& url, const std::string& authFile, const std::string& connection,
                 std::string* error);
// Starts the client prepared (a no-op without one). False with a reason.
bool StartFeed(std::string* error);
// The figures after a counter save and the record they were read into: the state, with the forecast on the
// device's local day, formatted into a buffer of its own and handed to the
// client, without the heap. For figures::TodayOutput's listener.
void FeedSavedFigures(const figures::Figures& f, const MeterStateRecord& rec);
// The listener to give figures::TodayOutput: null while no feed runs.
using SavedFiguresListener = void (*)(const figures::Figures&, const MeterStateRecord&);
SavedFiguresListener FeedListener();
void StopFeed();

}  // namespace mqtt
