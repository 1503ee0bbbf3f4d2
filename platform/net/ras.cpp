// The remote access service calls of ce/ras.h: argument checks, then the
// installed backend. Without a backend every call fails with
// ERROR_RASMAN_CANNOT_INITIALIZE (the statistics call with E_INVALIDARG,
// the one failure its callers recognise).
#include "ce/ras.h"

#include "net/services.h"

namespace {

constexpr DWORD kStatsRejected = static_cast<DWORD>(E_INVALIDARG);

}  // namespace

DWORD RasEnumConnections(RASCONN* lprasconn, DWORD* lpcb, DWORD* lpcConnections) {
  if (lpcb == nullptr || lpcConnections == nullptr) return ERROR_INVALID_PARAMETER;
  if (lprasconn == nullptr) *lpcb = 0;
  if (*lpcb >= sizeof(RASCONN) && lprasconn->dwSize != sizeof(RASCONN)) return ERROR_INVALID_SIZE;
  auto backend = ce::net::Installed();
  if (!backend) return ERROR_RASMAN_CANNOT_INITIALIZE;
  return backend->RasEnumConnections(lprasconn, lpcb, lpcConnections);
}

DWORD RasGetConnectStatus(HRASCONN hrasconn, RASCONNSTATUS* lprasconnstatus) {
  if (lprasconnstatus == nullptr) return ERROR_INVALID_PARAMETER;
  if (lprasconnstatus->dwSize != sizeof(RASCONNSTATUS)) return ERROR_INVALID_SIZE;
  auto backend = ce::net::Installed();
  if (!backend) return ERROR_RASMAN_CANNOT_INITIALIZE;
  return backend->RasGetConnectStatus(hrasconn, lprasconnstatus);
}

DWORD RasGetLinkStatistics(HRASCONN hRasConn, DWORD dwSubEntry, RAS_STATS* lpStatistics) {
  if (lpStatistics == nullptr || lpStatistics->dwSize != sizeof(RAS_STATS)) return kStatsRejected;
  auto backend = ce::net::Installed();
  if (!backend) return kStatsRejected;
  return backend->RasGetLinkStatistics(hRasConn, dwSubEntry, lpStatistics);
}

DWORD RasGetLinkTotals64(HRASCONN hRasConn, uint64_t* lpReceived, uint64_t* lpSent) {
  if (lpReceived == nullptr || lpSent == nullptr) return ERROR_INVALID_PARAMETER;
  auto backend = ce::net::Installed();
  if (!backend) return ERROR_NOT_SUPPORTED;
  return backend->RasGetLinkTotals64(hRasConn, lpReceived, lpSent);
}

DWORD RasHangUp(HRASCONN hrasconn) {
  auto backend = ce::net::Installed();
  if (!backend) return ERROR_RASMAN_CANNOT_INITIALIZE;
  return backend->RasHangUp(hrasconn);
}

DWORD RasEnumEntries(LPCWSTR reserved, LPCWSTR lpszPhonebook, RASENTRYNAME* lprasentryname,
                     DWORD* lpcb, DWORD* lpcEntries) {
  // The phone has one phonebook: a named one, or anything in the reserved
  // argument, is refused rather than silently answered from the default.
  if (reserved != nullptr || lpszPhonebook != nullptr || lpcb == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  DWORD ignoredCount = 0;  // the count is optional: some callers only want the names
  if (lpcEntries == nullptr) lpcEntries = &ignoredCount;
  if (lprasentryname == nullptr) *lpcb = 0;
  if (*lpcb >= sizeof(RASENTRYNAME) && lprasentryname->dwSize != sizeof(RASENTRYNAME)) {
    return ERROR_INVALID_SIZE;
  }
  auto backend = ce::net::Installed();
  if (!backend) return ERROR_RASMAN_CANNOT_INITIALIZE;
  return backend->RasEnumEntries(lprasentryname, lpcb, lpcEntries);
}
