// The buffer protocols of the network-services records, in one place for
// every backend: byte counts in and out, ERROR_BUFFER_TOO_SMALL with the
// bytes needed, names cut to the record's room and always terminated, and
// the variable part of the line capabilities.
#pragma once

#include <cstring>

#include <string>
#include <string_view>
#include <vector>

#include "ce/net_script.h"
#include "ce/ras.h"
#include "ce/tapi.h"

namespace ce::net {

// One active connection as a backend knows it.
struct ActiveConnection {
  HRASCONN handle = 0;
  std::u16string entryName;
};

// Copies `name` into dst (room for `capacity` characters, terminator
// included), cut to capacity - 1 characters and terminated; the rest of dst
// is zeroed so no stale characters follow the name.
void CopyName(WCHAR* dst, size_t capacity, std::u16string_view name);

// Fills RasEnumConnections' answer for `connections` (any list whose
// elements have `handle` and `entryName`, so a backend answers from its own
// records without copying them), in their order, each record wholly written
// (no stale bytes). Needs 52 bytes a connection: with fewer in *lpcb,
// answers ERROR_BUFFER_TOO_SMALL, *lpcb the bytes needed, *lpcConnections
// the number, and writes no record. Otherwise 0, *lpcb the bytes used.
template <typename List>
DWORD FillConnectionList(const List& connections, RASCONN* lprasconn, DWORD* lpcb,
                         DWORD* lpcConnections);

// Bytes that `count` records of `recordSize` take, or DWORD max when that
// does not fit 32 bits; a count cut to 32 bits.
DWORD RecordBytes(size_t count, size_t recordSize);
DWORD RecordCount(size_t count);

// Fills RasEnumEntries' answer for `names`, in their order, with the same
// protocol (48 bytes an entry). A size query (*lpcb 0) answers
// ERROR_BUFFER_TOO_SMALL with the bytes needed; with no entries at all the
// need is one record's 48 bytes, so that the caller's second call, with one
// zeroed record, answers 0 entries.
DWORD FillEntries(const std::vector<std::u16string>& names, RASENTRYNAME* lprasentryname,
                  DWORD* lpcb, DWORD* lpcEntries);

// Fills a connection's state: everything after the caller's size field is
// written, the two names cut to their room and zero-padded.
void FillConnectStatus(RASCONNSTATE state, DWORD error, std::u16string_view deviceType,
                       std::u16string_view deviceName, RASCONNSTATUS* status);

// Fills link statistics: the four figures, every other field after the
// caller's size field zero.
void FillLinkStatistics(const LinkStats& figures, RAS_STATS* stats);

// Zeroes a line's status after the caller's dwTotalSize and sets the needed
// and used sizes to the fixed part; the caller then sets its figures.
void ClearLineDevStatus(LINEDEVSTATUS* status);

// Fills a line's capabilities: the fixed part (dwTotalSize kept), the name
// as UTF-16 with its terminator right after the fixed part when it fits in
// dwTotalSize, dwNeededSize the room all of it takes.
void FillDevCaps(std::u16string_view lineName, DWORD mediaModes, DWORD permanentLineId,
                 LINEDEVCAPS* caps);

template <typename List>
DWORD FillConnectionList(const List& connections, RASCONN* lprasconn, DWORD* lpcb,
                         DWORD* lpcConnections) {
  DWORD needed = RecordBytes(connections.size(), sizeof(RASCONN));
  *lpcConnections = RecordCount(connections.size());
  if (*lpcb < needed || (needed > 0 && lprasconn == nullptr)) {
    *lpcb = needed;
    return ERROR_BUFFER_TOO_SMALL;
  }
  size_t i = 0;
  for (const auto& c : connections) {
    RASCONN& r = lprasconn[i++];
    std::memset(&r, 0, sizeof r);  // no stale bytes in the padding
    r.dwSize = sizeof(RASCONN);
    r.hrasconn = c.handle;
    CopyName(r.szEntryName, RAS_MaxEntryName + 1, c.entryName);
  }
  *lpcb = needed;
  return 0;
}

}  // namespace ce::net
