// The walk over the active connections and the release of the item's
// connection request.
#include "connection/active.h"

#include <cstring>

#include "ce/connmgr.h"
#include "core/meter_state.h"

DWORD ListActiveConnections(RASCONN (&records)[kMaxConnections], DWORD* count) {
  std::memset(records, 0, sizeof records);
  records[0].dwSize = sizeof(RASCONN);
  DWORD bytes = sizeof records;
  *count = 0;
  DWORD result = RasEnumConnections(records, &bytes, count);
  if (result != 0) return result;
  if (*count > kMaxConnections) *count = kMaxConnections;  // never past the records
  for (DWORD i = 0; i < *count; ++i) records[i].szEntryName[RAS_MaxEntryName] = 0;
  return 0;
}

// Compares exactly, never reading past either field.
bool IsWatchedEntry(const MeterStateRecord& rec, const WCHAR* name) {
  const WCHAR* watched = rec.connect;
  for (int i = 0; i <= RAS_MaxEntryName; ++i) {
    if (i >= kConnectChars) return false;
    if (name[i] != watched[i]) return false;
    if (name[i] == 0) return true;
  }
  return false;  // the name lacks its terminator
}

void ReleaseConnectionRequest(MeterStateRecord& rec) {
  HANDLE request = rec.ConnHandle.exchange(0);
  if (request != 0) ReleaseConnection(request, 0);
}
