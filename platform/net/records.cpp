// The buffer protocols of the network-services records (see records.h).
#include "net/records.h"

#include <algorithm>
#include <cstring>

namespace ce::net {

// Fills records in buffers that the caller owns. The list function checks the buffer size first
// and reports the bytes needed, while the single-record functions clear everything after the
// leading size field and then set their values. Names go through CopyName, which cuts them to fit
// and zeroes the rest of the field, so they end in a terminator. Byte and record counts that
// exceed 32 bits are held at 0xFFFFFFFF instead of wrapping.
void CopyName(WCHAR* dst, size_t capacity, std::u16string_view name) {
  if (capacity == 0) return;
  size_t n = std::min(name.size(), capacity - 1);
  std::copy_n(name.data(), n, dst);
  std::fill(dst + n, dst + capacity, u'\0');
}

DWORD RecordBytes(size_t count, size_t recordSize) {
  unsigned long long bytes = static_cast<unsigned long long>(count) * recordSize;
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(bytes);
}

DWORD RecordCount(size_t n) { return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(n); }

namespace {

// Zeroes a record after its leading size field (dwSize, dwTotalSize).
template <typename Record>
void ClearAfterSize(Record* r) {
  // Keeps the length below from being zero or wrapping around for a record with nothing after its
  // size field.
  static_assert(sizeof(Record) > sizeof(DWORD));
  std::memset(reinterpret_cast<BYTE*>(r) + sizeof(DWORD), 0, sizeof(Record) - sizeof(DWORD));
}

}  // namespace

DWORD FillEntries(const std::vector<std::u16string>& names, RASENTRYNAME* lprasentryname,
                  DWORD* lpcb, DWORD* lpcEntries) {
  // Room for one record is asked for even when there are no names. An empty list with a smaller
  // buffer therefore gets ERROR_BUFFER_TOO_SMALL; with enough room it succeeds and reports 0 bytes
  // and 0 entries.
  DWORD needed = RecordBytes(std::max<size_t>(names.size(), 1), sizeof(RASENTRYNAME));
  if (*lpcb < needed || lprasentryname == nullptr) {
    *lpcb = needed;
    *lpcEntries = RecordCount(names.size());
    return ERROR_BUFFER_TOO_SMALL;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    RASENTRYNAME& r = lprasentryname[i];
    // Clears the caller's old contents, padding included, so dwSize has to be set again
    // afterwards.
    std::memset(&r, 0, sizeof r);
    r.dwSize = sizeof(RASENTRYNAME);
    CopyName(r.szEntryName, RAS_MaxEntryName + 1, names[i]);
  }
  *lpcb = RecordBytes(names.size(), sizeof(RASENTRYNAME));
  *lpcEntries = RecordCount(names.size());
  return 0;
}

void FillConnectStatus(RASCONNSTATE state, DWORD error, std::u16string_view deviceType,
                       std::u16string_view deviceName, RASCONNSTATUS* status) {
  ClearAfterSize(status);
  status->rasconnstate = state;
  status->dwError = error;
  CopyName(status->szDeviceType, RAS_MaxDeviceType + 1, deviceType);
  CopyName(status->szDeviceName, RAS_MaxDeviceName + 1, deviceName);
}

void FillLinkStatistics(const LinkStats& figures, RAS_STATS* stats) {
  ClearAfterSize(stats);
  stats->dwBytesXmited = figures.bytesSent;
  stats->dwBytesRcved = figures.bytesReceived;
  stats->dwBps = figures.bps;
  stats->dwConnectDuration = figures.durationMs;
}

void ClearLineDevStatus(LINEDEVSTATUS* status) {
  ClearAfterSize(status);
  status->dwNeededSize = sizeof(LINEDEVSTATUS);
  status->dwUsedSize = sizeof(LINEDEVSTATUS);
}

// caps must have room for a whole LINEDEVCAPS, because the fixed part is cleared before
// dwTotalSize is compared with anything. The name is stored directly behind that part.
void FillDevCaps(std::u16string_view lineName, DWORD mediaModes, DWORD permanentLineId,
                 LINEDEVCAPS* caps) {
  const DWORD total = caps->dwTotalSize;
  ClearAfterSize(caps);
  caps->dwStringFormat = STRINGFORMAT_UNICODE;
  caps->dwPermanentLineID = permanentLineId;
  caps->dwNumAddresses = 1;
  caps->dwMediaModes = mediaModes;

  // The terminator is counted: "Cellular Line" has 13 units, so with 2-byte units it needs 28
  // bytes beyond the structure.
  unsigned long long nameBytes = (static_cast<unsigned long long>(lineName.size()) + 1) * sizeof(WCHAR);
  unsigned long long needed = sizeof(LINEDEVCAPS) + nameBytes;
  caps->dwNeededSize = needed > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(needed);
  caps->dwUsedSize = sizeof(LINEDEVCAPS);
  // If the name does not fit, none of it is written: its offset and size stay 0 from the clearing,
  // and dwNeededSize tells the caller how large a buffer to bring.
  if (needed <= total) {
    BYTE* at = reinterpret_cast<BYTE*>(caps) + sizeof(LINEDEVCAPS);
    std::memcpy(at, lineName.data(), lineName.size() * sizeof(WCHAR));
    std::memset(at + lineName.size() * sizeof(WCHAR), 0, sizeof(WCHAR));
    caps->dwLineNameOffset = sizeof(LINEDEVCAPS);
    caps->dwLineNameSize = static_cast<DWORD>(nameBytes);
    caps->dwUsedSize = static_cast<DWORD>(needed);
  }
}

}  // namespace ce::net
