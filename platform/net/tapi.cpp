// The telephony line calls of ce/tapi.h: argument checks, then the
// installed backend. Without a backend every call answers LINEERR_NODRIVER.
#include "ce/tapi.h"

#include "net/services.h"

// Each entry point keeps the same order: test what the caller passed, take the backend from
// Installed(), forward the call and return its answer unchanged. A rejected argument is therefore
// reported the same way whether or not a backend is installed. Nothing is stored here between
// calls, and line and application handles pass through untested, so judging them is the backend's
// work.
LONG lineInitializeEx(HLINEAPP* lphLineApp, HINSTANCE /*hInstance*/, LINECALLBACK /*lpfnCallback*/,
                      LPCWSTR lpszFriendlyAppName, DWORD* lpdwNumDevs, DWORD* lpdwAPIVersion,
                      LINEINITIALIZEEXPARAMS* lpLineInitializeExParams) {
  // The pointers are tested first because the size test below reads through
  // lpLineInitializeExParams.
  if (lphLineApp == nullptr || lpdwNumDevs == nullptr || lpdwAPIVersion == nullptr ||
      lpLineInitializeExParams == nullptr) {
    return LINEERR_INVALPOINTER;
  }
  if (lpLineInitializeExParams->dwTotalSize < sizeof(LINEINITIALIZEEXPARAMS)) {
    return LINEERR_STRUCTURETOOSMALL;
  }
  // The local shared_ptr owns the backend until the return, so an Install() on another thread can
  // swap the slot during the call without destroying the object in use.
  auto backend = ce::net::Installed();
  if (!backend) return LINEERR_NODRIVER;
  // A null name is passed on as an empty text, static so that it outlives the call.
  static const WCHAR kNoName[] = u"";
  return backend->LineInitializeEx(lphLineApp, lpszFriendlyAppName ? lpszFriendlyAppName : kNoName,
                                   lpdwNumDevs, lpdwAPIVersion, lpLineInitializeExParams);
}

LONG lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion,
                             DWORD dwAPIHighVersion, DWORD* lpdwAPIVersion,
                             LINEEXTENSIONID* lpExtensionID) {
  if (lpdwAPIVersion == nullptr) return LINEERR_INVALPOINTER;
  // Lives in this stack frame, so a backend may write through the pointer during the call but must
  // not keep it.
  LINEEXTENSIONID ignored{};  // the identifier is optional
  if (lpExtensionID == nullptr) lpExtensionID = &ignored;
  auto backend = ce::net::Installed();
  if (!backend) return LINEERR_NODRIVER;
  return backend->LineNegotiateAPIVersion(hLineApp, dwDeviceID, dwAPILowVersion, dwAPIHighVersion,
                                          lpdwAPIVersion, lpExtensionID);
}

LONG lineNegotiateExtVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion,
                             DWORD dwExtLowVersion, DWORD dwExtHighVersion, DWORD* lpdwExtVersion) {
  if (lpdwExtVersion == nullptr) return LINEERR_INVALPOINTER;
  auto backend = ce::net::Installed();
  if (!backend) return LINEERR_NODRIVER;
  return backend->LineNegotiateExtVersion(hLineApp, dwDeviceID, dwAPIVersion, dwExtLowVersion,
                                          dwExtHighVersion, lpdwExtVersion);
}

LONG lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD dwExtVersion,
                    LINEDEVCAPS* lpLineDevCaps) {
  if (lpLineDevCaps == nullptr) return LINEERR_INVALPOINTER;
  // The caller sets dwTotalSize beforehand, and it must cover the fixed structure; a larger buffer
  // passes, which leaves room for variable parts.
  if (lpLineDevCaps->dwTotalSize < sizeof(LINEDEVCAPS)) return LINEERR_STRUCTURETOOSMALL;
  auto backend = ce::net::Installed();
  if (!backend) return LINEERR_NODRIVER;
  return backend->LineGetDevCaps(hLineApp, dwDeviceID, dwAPIVersion, dwExtVersion, lpLineDevCaps);
}

LONG lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD dwAPIVersion,
              DWORD dwExtVersion, DWORD_PTR dwCallbackInstance, DWORD dwPrivileges,
              DWORD dwMediaModes, const LINECALLPARAMS* lpCallParams) {
  if (lphLine == nullptr) return LINEERR_INVALPOINTER;
  // Refused here because Services::LineOpen has no parameter that could carry them to the backend.
  if (lpCallParams != nullptr) return LINEERR_INVALPARAM;  // the platform takes none
  auto backend = ce::net::Installed();
  if (!backend) return LINEERR_NODRIVER;
  return backend->LineOpen(hLineApp, dwDeviceID, lphLine, dwAPIVersion, dwExtVersion,
                           dwCallbackInstance, dwPrivileges, dwMediaModes);
}

LONG lineGetLineDevStatus(HLINE hLine, LINEDEVSTATUS* lpLineDevStatus) {
  if (lpLineDevStatus == nullptr) return LINEERR_INVALPOINTER;
  if (lpLineDevStatus->dwTotalSize < sizeof(LINEDEVSTATUS)) return LINEERR_STRUCTURETOOSMALL;
  auto backend = ce::net::Installed();
  if (!backend) return LINEERR_NODRIVER;
  return backend->LineGetLineDevStatus(hLine, lpLineDevStatus);
}

LONG lineClose(HLINE hLine) {
  auto backend = ce::net::Installed();
  if (!backend) return LINEERR_NODRIVER;
  return backend->LineClose(hLine);
}

LONG lineShutdown(HLINEAPP hLineApp) {
  auto backend = ce::net::Installed();
  if (!backend) return LINEERR_NODRIVER;
  return backend->LineShutdown(hLineApp);
}
