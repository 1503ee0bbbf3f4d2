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

// The running session's traffic in 64 bits (SessionIn64, SessionOut64): as
// the service reported it, the unsigned 32-bit growth of each counter since
// the previous poll, summed, so neither the service's 32-bit counters
// wrapping nor the session passing 2 GiB loses traffic; after the close, the
// rounded totals. Within 2 GiB these equal SessionIn and SessionOut.
struct WideSessionTraffic {
  uint64_t in;   // bytes received
  uint64_t out;  // bytes sent
};
WideSessionTraffic SessionTraffic64(const MeterStateRecord& rec);
