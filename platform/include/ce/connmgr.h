// The connection manager: brings up a connection to the network that serves
// an address and keeps it while the caller holds the request. Results are
// HRESULTs: negative is a failure. A request handle is valid from a
// successful EstablishConnection until its ReleaseConnection; every call on
// a null or released handle fails.
#pragma once

#include <cstddef>

#include "ce/types.h"

// A 16-byte identifier (of a destination network).
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);

// Which fields of a connection request are given.
#define CONNMGR_PARAM_GUIDDESTNET 0x1
#define CONNMGR_PARAM_MAXCOST 0x2
#define CONNMGR_PARAM_MINRCVBW 0x4
#define CONNMGR_PARAM_MAXCONNLATENCY 0x8

// How urgently the caller needs the connection.
#define CONNMGR_PRIORITY_USERINTERACTIVE 0x8000
#define CONNMGR_PRIORITY_USERBACKGROUND 0x2000
#define CONNMGR_PRIORITY_USERIDLE 0x0800

// Status of a request. Bit 0x10: up; bit 0x20: down or failed (the family
// of failure states); bit 0x40: on the way up; bit 0x80: on the way down.
#define CONNMGR_STATUS_UNKNOWN 0x00
#define CONNMGR_STATUS_CONNECTED 0x10
#define CONNMGR_STATUS_DISCONNECTED 0x20
#define CONNMGR_STATUS_CONNECTIONFAILED 0x21
#define CONNMGR_STATUS_CONNECTIONCANCELED 0x22
#define CONNMGR_STATUS_CONNECTIONDISABLED 0x23
#define CONNMGR_STATUS_NOPATHTODESTINATION 0x24
#define CONNMGR_STATUS_WAITINGCONNECTION 0x40
#define CONNMGR_STATUS_WAITINGFORRESOURCE 0x41
#define CONNMGR_STATUS_WAITINGFORNETWORK 0x42
#define CONNMGR_STATUS_WAITINGDISCONNECTION 0x80

// A connection request (64 bytes). Zero it, then set what is given.
struct CONNMGR_CONNECTIONINFO {
  DWORD cbSize;            // byte 0: 64
  DWORD dwParams;          // byte 4: CONNMGR_PARAM_* of the fields given
  DWORD dwFlags;           // byte 8
  DWORD dwPriority;        // byte 12: CONNMGR_PRIORITY_*
  BOOL bExclusive;         // byte 16
  BOOL bDisabled;          // byte 20
  GUID guidDestNet;        // bytes 24..39: destination network
  HWND hWnd;               // byte 40: window told of status changes, or 0
  UINT uMsg;               // byte 44
  DWORD lParam;            // byte 48 (32 bits, as on the phone)
  ULONG ulMaxCost;         // byte 52
  ULONG ulMinRcvBw;        // byte 56
  ULONG ulMaxConnLatency;  // byte 60
};
static_assert(sizeof(CONNMGR_CONNECTIONINFO) == 64);
static_assert(offsetof(CONNMGR_CONNECTIONINFO, dwParams) == 4);
static_assert(offsetof(CONNMGR_CONNECTIONINFO, dwFlags) == 8);
static_assert(offsetof(CONNMGR_CONNECTIONINFO, dwPriority) == 12);
static_assert(offsetof(CONNMGR_CONNECTIONINFO, bExclusive) == 16);
static_assert(offsetof(CONNMGR_CONNECTIONINFO, bDisabled) == 20);
static_assert(offsetof(CONNMGR_CONNECTIONINFO, guidDestNet) == 24);
static_assert(offsetof(CONNMGR_CONNECTIONINFO, hWnd) == 40);
static_assert(offsetof(CONNMGR_CONNECTIONINFO, lParam) == 48);
static_assert(offsetof(CONNMGR_CONNECTIONINFO, ulMaxConnLatency) == 60);

// Finds the destination network that serves pwszURL into *pguid. *pdwIndex
// (preset 0 by the caller; may be null) is where the search starts and, on
// success, the index of the network found. E_FAIL when no network serves
// the address.
HRESULT MapUrlToDestination(LPCWSTR pwszURL, GUID* pguid, DWORD* pdwIndex);

// Asks for a connection as pConnInfo describes (cbSize 64) and answers the
// request's handle in *phConnection (0 on failure). The call does not wait
// for the connection: poll GetConnectionStatus.
HRESULT EstablishConnection(const CONNMGR_CONNECTIONINFO* pConnInfo, HANDLE* phConnection);

// Answers the request's CONNMGR_STATUS_* in *pdwStatus. Negative for a null,
// unknown or released handle: that is how a waiting caller learns that its
// request was taken back.
HRESULT GetConnectionStatus(HANDLE hConnection, DWORD* pdwStatus);

// Gives the request back; lCache is how many seconds the connection may be
// kept for others (0: not at all). S_OK once; every later release of the
// same handle fails.
HRESULT ReleaseConnection(HANDLE hConnection, LONG lCache);

// The phone's names for the same four operations.
inline HRESULT ConnMgrMapURL(LPCWSTR pwszURL, GUID* pguid, DWORD* pdwIndex) {
  return MapUrlToDestination(pwszURL, pguid, pdwIndex);
}
inline HRESULT ConnMgrEstablishConnection(const CONNMGR_CONNECTIONINFO* pConnInfo,
                                          HANDLE* phConnection) {
  return EstablishConnection(pConnInfo, phConnection);
}
inline HRESULT ConnMgrConnectionStatus(HANDLE hConnection, DWORD* pdwStatus) {
  return GetConnectionStatus(hConnection, pdwStatus);
}
inline HRESULT ConnMgrReleaseConnection(HANDLE hConnection, LONG lCache) {
  return ReleaseConnection(hConnection, lCache);
}
