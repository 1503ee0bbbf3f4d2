// The device's network services behind one interface: the remote access
// service, the connection manager and the telephony line service. The free
// functions of ce/ras.h, ce/connmgr.h and ce/tapi.h check their arguments
// and hand each call to the installed backend; a backend (the scripted
// substitute, the Linux services) implements this class and is installed by
// the host at start-up through a host-facing installer of its own (see
// InstallScripted in ce/net_script.h).
//
// What every backend may rely on (the dispatch layer has checked it):
// - every out pointer the operation writes through is non-null;
// - a record's size field is exactly its size: RASCONN 52 in the first
//   record of a non-empty array, RASCONNSTATUS 304, RAS_STATS 60,
//   RASENTRYNAME 48 in the first record of a non-empty array,
//   CONNMGR_CONNECTIONINFO 64, LINEINITIALIZEEXPARAMS >= 24,
//   LINEDEVCAPS >= sizeof(LINEDEVCAPS), LINEDEVSTATUS >= 88;
// - an array pointer is either null with *lpcb treated as 0, or holds
//   *lpcb bytes.
// What every backend must guarantee:
// - answers like the phone's services (results and error numbers, never an
//   exception out of a call), and never writes beyond the caller's *lpcb or
//   dwTotalSize bytes;
// - thread safety: the connect worker calls the connection manager on its
//   own thread while the user-interface thread calls the remote access
//   service, so every operation may be called from any thread at any time;
// - GetConnectionStatus fails (negative) for a null, unknown or released
//   handle; ReleaseConnection succeeds once per handle;
// - RasGetLinkStatistics answers E_INVALIDARG for a handle it does not
//   accept, and counts from the moment the connection came up.
// records.h holds the fill helpers that give the buffer protocols (byte
// counts, ERROR_BUFFER_TOO_SMALL, variable parts) in one place.
#pragma once

#include <memory>

#include "ce/connmgr.h"
#include "ce/ras.h"
#include "ce/tapi.h"

namespace ce::net {

class Services {
 public:
  virtual ~Services() = default;

  // Remote access service (ce/ras.h gives each operation's contract).
  virtual DWORD RasEnumConnections(RASCONN* lprasconn, DWORD* lpcb, DWORD* lpcConnections) = 0;
  virtual DWORD RasGetConnectStatus(HRASCONN hrasconn, RASCONNSTATUS* lprasconnstatus) = 0;
  virtual DWORD RasGetLinkStatistics(HRASCONN hRasConn, DWORD dwSubEntry,
                                     RAS_STATS* lpStatistics) = 0;
  // The 64-bit byte counts of the last statistics answer for this
  // connection; a backend without them answers ERROR_NOT_SUPPORTED.
  virtual DWORD RasGetLinkTotals64(HRASCONN /*hRasConn*/, uint64_t* /*received*/,
                                   uint64_t* /*sent*/) {
    return ERROR_NOT_SUPPORTED;
  }
  virtual DWORD RasHangUp(HRASCONN hrasconn) = 0;
  virtual DWORD RasEnumEntries(RASENTRYNAME* lprasentryname, DWORD* lpcb, DWORD* lpcEntries) = 0;

  // Connection manager (ce/connmgr.h).
  virtual HRESULT MapUrlToDestination(LPCWSTR pwszURL, GUID* pguid, DWORD* pdwIndex) = 0;
  virtual HRESULT EstablishConnection(const CONNMGR_CONNECTIONINFO& info,
                                      HANDLE* phConnection) = 0;
  virtual HRESULT GetConnectionStatus(HANDLE hConnection, DWORD* pdwStatus) = 0;
  virtual HRESULT ReleaseConnection(HANDLE hConnection, LONG lCache) = 0;

  // Telephony line service (ce/tapi.h). hInstance and the callback are
  // not passed on: the platform's event mode needs neither.
  virtual LONG LineInitializeEx(HLINEAPP* lphLineApp, LPCWSTR lpszFriendlyAppName,
                                DWORD* lpdwNumDevs, DWORD* lpdwAPIVersion,
                                LINEINITIALIZEEXPARAMS* params) = 0;
  virtual LONG LineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion,
                                       DWORD dwAPIHighVersion, DWORD* lpdwAPIVersion,
                                       LINEEXTENSIONID* lpExtensionID) = 0;
  virtual LONG LineNegotiateExtVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion,
                                       DWORD dwExtLowVersion, DWORD dwExtHighVersion,
                                       DWORD* lpdwExtVersion) = 0;
  virtual LONG LineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion,
                              DWORD dwExtVersion, LINEDEVCAPS* lpLineDevCaps) = 0;
  virtual LONG LineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD dwAPIVersion,
                        DWORD dwExtVersion, DWORD_PTR dwCallbackInstance, DWORD dwPrivileges,
                        DWORD dwMediaModes) = 0;
  virtual LONG LineGetLineDevStatus(HLINE hLine, LINEDEVSTATUS* lpLineDevStatus) = 0;
  virtual LONG LineClose(HLINE hLine) = 0;
  virtual LONG LineShutdown(HLINEAPP hLineApp) = 0;
};

// Makes `backend` the device's network services (null: none), replacing the
// one before. Safe while other threads are inside a call: a call that has
// started finishes on the backend it started with.
void Install(std::shared_ptr<Services> backend);

// The installed backend, or null. Calls hold the returned pointer for their
// duration, so a backend lives until its last call has returned.
std::shared_ptr<Services> Installed();

}  // namespace ce::net
