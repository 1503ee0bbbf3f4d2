// The remote access service: the phone's dial-up connections and the
// phonebook entries they are made from. Records keep the phone's byte
// layouts (little-endian, 32-bit fields, UTF-16 names); every call answers
// 0 on success or an error number, never throws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ce/types.h"

typedef HANDLE HRASCONN;  // one active connection; 0 is none

#define RAS_MaxEntryName 20   // characters of an entry name, terminator not counted
#define RAS_MaxDeviceType 16
#define RAS_MaxDeviceName 128

// Error numbers of the service (ERROR_BUFFER_TOO_SMALL, 603, is in ce/types.h).
#define ERROR_INVALID_PORT_HANDLE 601L      // the connection handle is not known
#define ERROR_CANNOT_FIND_PHONEBOOK_ENTRY 623L
#define ERROR_INVALID_SIZE 632L             // a record's size field is wrong
#define ERROR_RASMAN_CANNOT_INITIALIZE 711L // no network services on this device
#define ERROR_NOT_SUPPORTED 50L              // the service has no such figures

// Where a connection is. 0..18 and 4096..4099 are on the way up; 8192 is up
// and 8193 is down or failed. The service may answer other numbers, so the
// type holds any 32-bit value.
enum RASCONNSTATE : DWORD {
  RASCS_OpenPort = 0,
  RASCS_PortOpened = 1,
  RASCS_ConnectDevice = 2,
  RASCS_DeviceConnected = 3,
  RASCS_AllDevicesConnected = 4,
  RASCS_Authenticate = 5,
  RASCS_AuthNotify = 6,
  RASCS_AuthRetry = 7,
  RASCS_AuthCallback = 8,
  RASCS_AuthChangePassword = 9,
  RASCS_AuthProject = 10,
  RASCS_AuthLinkSpeed = 11,
  RASCS_AuthAck = 12,
  RASCS_ReAuthenticate = 13,
  RASCS_Authenticated = 14,
  RASCS_PrepareForCallback = 15,
  RASCS_WaitForModemReset = 16,
  RASCS_WaitForCallback = 17,
  RASCS_Projected = 18,
  RASCS_Interactive = 4096,
  RASCS_RetryAuthentication = 4097,
  RASCS_CallbackSetByCaller = 4098,
  RASCS_PasswordExpired = 4099,
  RASCS_Connected = 8192,
  RASCS_Disconnected = 8193,
};

// One active connection (52 bytes).
struct RASCONN {
  DWORD dwSize;                              // 52, set by the caller in the first record
  HRASCONN hrasconn;                         // byte 4
  WCHAR szEntryName[RAS_MaxEntryName + 1];   // byte 8, terminated
};

// The state of one connection (304 bytes).
struct RASCONNSTATUS {
  DWORD dwSize;                                  // 304, set by the caller
  RASCONNSTATE rasconnstate;                     // byte 4
  DWORD dwError;                                 // byte 8: why it failed, 0 when it did not
  WCHAR szDeviceType[RAS_MaxDeviceType + 1];     // byte 12
  WCHAR szDeviceName[RAS_MaxDeviceName + 1];     // byte 46
};

// Link statistics of one connection (60 bytes), counted from the moment the
// connection came up. All counters are unsigned and may wrap.
struct RAS_STATS {
  DWORD dwSize;                 // 60, set by the caller
  DWORD dwBytesXmited;          // byte 4: bytes sent
  DWORD dwBytesRcved;           // byte 8: bytes received
  DWORD dwFramesXmited;
  DWORD dwFramesRcved;
  DWORD dwCrcErr;
  DWORD dwTimeoutErr;
  DWORD dwAlignmentErr;
  DWORD dwHardwareOverrunErr;
  DWORD dwFramingErr;
  DWORD dwBufferOverrunErr;
  DWORD dwCompressionRatioIn;
  DWORD dwCompressionRatioOut;
  DWORD dwBps;                  // byte 52: link speed, bits per second
  DWORD dwConnectDuration;      // byte 56: milliseconds since the connection came up
};

// One phonebook entry (48 bytes).
struct RASENTRYNAME {
  DWORD dwSize;                              // 48, set by the caller in the first record
  WCHAR szEntryName[RAS_MaxEntryName + 1];   // byte 4, terminated
};

static_assert(sizeof(RASCONN) == 52);
static_assert(offsetof(RASCONN, hrasconn) == 4);
static_assert(offsetof(RASCONN, szEntryName) == 8);
static_assert(sizeof(RASCONNSTATE) == 4);
static_assert(sizeof(RASCONNSTATUS) == 304);
static_assert(offsetof(RASCONNSTATUS, rasconnstate) == 4);
static_assert(offsetof(RASCONNSTATUS, dwError) == 8);
static_assert(offsetof(RASCONNSTATUS, szDeviceType) == 12);
static_assert(offsetof(RASCONNSTATUS, szDeviceName) == 46);
static_assert(sizeof(RAS_STATS) == 60);
static_assert(offsetof(RAS_STATS, dwBytesXmited) == 4);
static_assert(offsetof(RAS_STATS, dwBytesRcved) == 8);
static_assert(offsetof(RAS_STATS, dwBps) == 52);
static_assert(offsetof(RAS_STATS, dwConnectDuration) == 56);
static_assert(sizeof(RASENTRYNAME) == 48);
static_assert(offsetof(RASENTRYNAME, szEntryName) == 4);

// Lists the active connections into lprasconn, room for *lpcb bytes; the
// first record's dwSize must be 52. Answers 0 with *lpcConnections records
// filled and *lpcb the bytes used; ERROR_BUFFER_TOO_SMALL with *lpcb the
// bytes needed (and *lpcConnections the number of connections) when they do
// not fit, with nothing filled; ERROR_INVALID_SIZE for a wrong dwSize.
DWORD RasEnumConnections(RASCONN* lprasconn, DWORD* lpcb, DWORD* lpcConnections);

// Fills the state of one connection; lprasconnstatus->dwSize must be 304.
// ERROR_INVALID_HANDLE for a connection that is not (or no longer) active.
DWORD RasGetConnectStatus(HRASCONN hrasconn, RASCONNSTATUS* lprasconnstatus);

// Fills the link statistics of one connection (sub-entry 0 is the whole
// link); lpStatistics->dwSize must be 60. Answers E_INVALIDARG (as a DWORD,
// 0x80070057) for a handle or record the service does not accept.
DWORD RasGetLinkStatistics(HRASCONN hRasConn, DWORD dwSubEntry, RAS_STATS* lpStatistics);

// The true 64-bit byte counts behind the last RasGetLinkStatistics answer
// for this connection (its 32-bit fields are their low words), for links
// that carry more than 4 GiB between two looks. ERROR_NOT_SUPPORTED where
// the service has none (the phone's), E_INVALIDARG for a connection it does
// not count, ERROR_INVALID_PARAMETER for a null pointer.
DWORD RasGetLinkTotals64(HRASCONN hRasConn, uint64_t* lpReceived, uint64_t* lpSent);

// Hangs one connection up. 0 when the service took the request; the
// connection may linger in the list for a while after that.
DWORD RasHangUp(HRASCONN hrasconn);

// Lists the phonebook's entries. reserved and lpszPhonebook must be null
// (the one phonebook of the phone). With lprasentryname null or *lpcb too
// small, answers ERROR_BUFFER_TOO_SMALL with *lpcb the bytes needed;
// otherwise the first record's dwSize must be 48 and the call answers 0 with
// *lpcEntries records filled.
DWORD RasEnumEntries(LPCWSTR reserved, LPCWSTR lpszPhonebook, RASENTRYNAME* lprasentryname,
                     DWORD* lpcb, DWORD* lpcEntries);
