// Connection poller: once per tick, learns what the remote access service
// does with the watched entry and closes, starts or updates the session, or
// shows a status line while the entry is dialling or failing.
#pragma once

#include <cstdint>

#include "ce/types.h"

struct MeterStateRecord;

// Polls the service once; every poll that completes ends with a repaint
// request for `window` (the item window).
void PollConnection(MeterStateRecord& rec, HWND window);

// The text shown for a connection state, or null for a state without one
// (8192, connected, and every other state the service does not name).
LPCWSTR ConnectionStateText(DWORD state);

