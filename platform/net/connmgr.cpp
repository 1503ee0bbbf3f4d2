// The connection manager calls of ce/connmgr.h: argument checks, then the
// installed backend. Without a backend every call answers E_FAIL.
#include "ce/connmgr.h"

#include "net/services.h"

HRESULT MapUrlToDestination(LPCWSTR pwszURL, GUID* pguid, DWORD* pdwIndex) {
  if (pwszURL == nullptr || pguid == nullptr) return E_INVALIDARG;
  DWORD firstIndex = 0;  // a caller without an index asks for the first network
  if (pdwIndex == nullptr) pdwIndex = &firstIndex;
  auto backend = ce::net::Installed();
  if (!backend) return E_FAIL;
  return backend->MapUrlToDestination(pwszURL, pguid, pdwIndex);
}

HRESULT EstablishConnection(const CONNMGR_CONNECTIONINFO* pConnInfo, HANDLE* phConnection) {
  if (phConnection == nullptr) return E_INVALIDARG;
  *phConnection = 0;
  if (pConnInfo == nullptr || pConnInfo->cbSize != sizeof(CONNMGR_CONNECTIONINFO)) {
    return E_INVALIDARG;
  }
  auto backend = ce::net::Installed();
  if (!backend) return E_FAIL;
  return backend->EstablishConnection(*pConnInfo, phConnection);
}

HRESULT GetConnectionStatus(HANDLE hConnection, DWORD* pdwStatus) {
  if (pdwStatus == nullptr) return E_INVALIDARG;
  auto backend = ce::net::Installed();
  if (!backend) return E_FAIL;
  return backend->GetConnectionStatus(hConnection, pdwStatus);
}

HRESULT ReleaseConnection(HANDLE hConnection, LONG lCache) {
  auto backend = ce::net::Installed();
  if (!backend) return E_FAIL;
  return backend->ReleaseConnection(hConnection, lCache);
}
