// The telephony line service: the phone's lines (the cellular radio among
// them) and their status, signal level included. A caller initialises the
// service, negotiates versions per device, reads capabilities, opens a line,
// reads its status and shuts the service down, which closes its lines.
// Results are 0 on success or a negative LINEERR_* number.
#pragma once

#include <cstddef>

#include "ce/types.h"

typedef uintptr_t DWORD_PTR;
typedef HANDLE HLINEAPP;  // one use of the service, from lineInitializeEx
typedef HANDLE HLINE;     // one open line, from lineOpen

// Event callback of the hidden-window mode; the event mode passes none.
typedef void (*LINECALLBACK)(DWORD hDevice, DWORD dwMessage, DWORD_PTR dwInstance,
                             DWORD_PTR dwParam1, DWORD_PTR dwParam2, DWORD_PTR dwParam3);

#define LINEINITIALIZEEXOPTION_USEHIDDENWINDOW 0x1
#define LINEINITIALIZEEXOPTION_USEEVENT 0x2
#define LINEINITIALIZEEXOPTION_USECOMPLETIONPORT 0x3

#define LINECALLPRIVILEGE_NONE 0x1
#define LINECALLPRIVILEGE_MONITOR 0x2
#define LINECALLPRIVILEGE_OWNER 0x4

#define LINEMEDIAMODE_INTERACTIVEVOICE 0x4
#define LINEMEDIAMODE_DATAMODEM 0x10

#define STRINGFORMAT_ASCII 1
#define STRINGFORMAT_UNICODE 3

#define LINEERR_BADDEVICEID ((LONG)0x80000002u)
#define LINEERR_INCOMPATIBLEAPIVERSION ((LONG)0x8000000Cu)
#define LINEERR_INCOMPATIBLEEXTVERSION ((LONG)0x8000000Du)
#define LINEERR_INVALAPPHANDLE ((LONG)0x80000015u)
#define LINEERR_INVALLINEHANDLE ((LONG)0x8000002Bu)
#define LINEERR_INVALPARAM ((LONG)0x80000032u)
#define LINEERR_INVALPOINTER ((LONG)0x80000035u)
#define LINEERR_NODRIVER ((LONG)0x80000043u)
#define LINEERR_OPERATIONFAILED ((LONG)0x80000048u)
#define LINEERR_OPERATIONUNAVAIL ((LONG)0x80000049u)
#define LINEERR_RESOURCEUNAVAIL ((LONG)0x8000004Bu)
#define LINEERR_STRUCTURETOOSMALL ((LONG)0x8000004Du)

// How the service reports events (24 bytes).
struct LINEINITIALIZEEXPARAMS {
  DWORD dwTotalSize;      // 24, set by the caller
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwOptions;        // byte 12: LINEINITIALIZEEXOPTION_*
  HANDLE hEvent;          // byte 16: out, the event of the event mode (0: no events raised)
  DWORD dwCompletionKey;  // byte 20
};

// A provider's extension identifier (16 bytes).
struct LINEEXTENSIONID {
  DWORD dwExtensionID0;
  DWORD dwExtensionID1;
  DWORD dwExtensionID2;
  DWORD dwExtensionID3;
};

// Capabilities of a line device: this fixed part, followed in the caller's
// buffer (dwTotalSize bytes, 1316 in practice) by variable parts such as the
// line name, each found by its offset from the start of the record and its
// size in bytes. A part that does not fit is left out (size 0) and
// dwNeededSize says how much room all of it would take.
struct LINEDEVCAPS {
  DWORD dwTotalSize;           // set by the caller: room in the buffer
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwProviderInfoSize;
  DWORD dwProviderInfoOffset;
  DWORD dwSwitchInfoSize;
  DWORD dwSwitchInfoOffset;
  DWORD dwPermanentLineID;
  DWORD dwLineNameSize;        // byte 32: bytes of the name, terminator included
  DWORD dwLineNameOffset;      // byte 36: from the start of the record
  DWORD dwStringFormat;        // STRINGFORMAT_UNICODE: texts are UTF-16
  DWORD dwAddressModes;
  DWORD dwNumAddresses;
  DWORD dwBearerModes;
  DWORD dwMaxRate;
  DWORD dwMediaModes;          // LINEMEDIAMODE_* the line supports
};

// Status of an open line (88 bytes).
struct LINEDEVSTATUS {
  DWORD dwTotalSize;           // 88, set by the caller
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwNumOpens;
  DWORD dwOpenMediaModes;
  DWORD dwNumActiveCalls;
  DWORD dwNumOnHoldCalls;
  DWORD dwNumOnHoldPendCalls;
  DWORD dwLineFeatures;
  DWORD dwNumCallCompletions;
  DWORD dwRingMode;
  DWORD dwSignalLevel;         // byte 44: 0 (none) to 65535 (full)
  DWORD dwBatteryLevel;
  DWORD dwRoamMode;
  DWORD dwDevStatusFlags;
  DWORD dwTerminalModesSize;
  DWORD dwTerminalModesOffset;
  DWORD dwDevSpecificSize;
  DWORD dwDevSpecificOffset;
  DWORD dwAvailableMediaModes;
  DWORD dwAppInfoSize;
  DWORD dwAppInfoOffset;
};

// Call parameters of lineOpen; this platform takes none (pass null).
struct LINECALLPARAMS;

static_assert(sizeof(LINEINITIALIZEEXPARAMS) == 24);
static_assert(offsetof(LINEINITIALIZEEXPARAMS, dwOptions) == 12);
static_assert(sizeof(LINEEXTENSIONID) == 16);
static_assert(offsetof(LINEDEVCAPS, dwLineNameSize) == 32);
static_assert(offsetof(LINEDEVCAPS, dwLineNameOffset) == 36);
static_assert(sizeof(LINEDEVCAPS) == 64);
static_assert(sizeof(LINEDEVSTATUS) == 88);
static_assert(offsetof(LINEDEVSTATUS, dwSignalLevel) == 44);

// Starts a use of the service: *lphLineApp the handle, *lpdwNumDevs the
// number of line devices (indexes 0 up to it), *lpdwAPIVersion in: the
// highest version the caller knows, out: the version the service runs.
// lpLineInitializeExParams (dwTotalSize >= 24) chooses how events are
// reported; this platform offers LINEINITIALIZEEXOPTION_USEEVENT only.
LONG lineInitializeEx(HLINEAPP* lphLineApp, HINSTANCE hInstance, LINECALLBACK lpfnCallback,
                      LPCWSTR lpszFriendlyAppName, DWORD* lpdwNumDevs, DWORD* lpdwAPIVersion,
                      LINEINITIALIZEEXPARAMS* lpLineInitializeExParams);
// Agrees on the highest API version within [low, high] that the device
// supports, into *lpdwAPIVersion; lpExtensionID (may be null) receives the
// device's extension identifier.
LONG lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion,
                             DWORD dwAPIHighVersion, DWORD* lpdwAPIVersion,
                             LINEEXTENSIONID* lpExtensionID);
// Agrees on the highest extension version within [low, high].
LONG lineNegotiateExtVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion,
                             DWORD dwExtLowVersion, DWORD dwExtHighVersion, DWORD* lpdwExtVersion);
// Fills the device's capabilities into lpLineDevCaps (dwTotalSize set by the
// caller, at least sizeof(LINEDEVCAPS)).
LONG lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD dwExtVersion,
                    LINEDEVCAPS* lpLineDevCaps);
// Opens the device's line for monitoring or owning calls of dwMediaModes.
LONG lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD dwAPIVersion,
              DWORD dwExtVersion, DWORD_PTR dwCallbackInstance, DWORD dwPrivileges,
              DWORD dwMediaModes, const LINECALLPARAMS* lpCallParams);
// Fills the open line's status into lpLineDevStatus (dwTotalSize >= 88).
LONG lineGetLineDevStatus(HLINE hLine, LINEDEVSTATUS* lpLineDevStatus);
// Closes one open line.
LONG lineClose(HLINE hLine);
// Ends the use of the service and closes every line it opened.
LONG lineShutdown(HLINEAPP hLineApp);
