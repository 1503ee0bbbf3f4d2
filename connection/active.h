// The active connections as the item sees them, and its own connection
// request: one walk over the service's records and one release of the
// request, for the poller, the session close and the hang-up alike.
#pragma once

#include "ce/ras.h"
#include "ce/types.h"

struct MeterStateRecord;

// Records asked of the service at once.
constexpr DWORD kMaxConnections = 20;

// Fills `records` with the active connections: the service's result (0 on
// success); on success `*count` is at most kMaxConnections and every entry
// name ends within its record.
DWORD ListActiveConnections(RASCONN (&records)[kMaxConnections], DWORD* count);
// True when `name` (terminated within its record) is the watched entry
// (the record's connect), exactly.
bool IsWatchedEntry(const MeterStateRecord& rec, const WCHAR* name);
// Gives back the item's own connection request, once: the handle is taken
// with an exchange, so the connect worker, the session close and the hang-up
// never release it twice.
void ReleaseConnectionRequest(MeterStateRecord& rec);
