// Connection control. Two threads meet here: the UI thread (ToggleConnection,
// HangUp, the poller and the session close) and the connect worker. They
// share ConnectPending and ConnHandle, both atomic; ConnHandle is always
// taken with an exchange, so each request is released exactly once.
#include "connection/control.h"

#include <atomic>
#include <cstring>

#include "ce/connmgr.h"
#include "ce/debug.h"
#include "ce/files.h"
#include "ce/ras.h"
#include "ce/registry.h"
#include "ce/thread.h"
#include "connection/active.h"
#include "core/meter_state.h"
#include "core/settings.h"
#include "core/text.h"

const WCHAR kDestinationValueName[] = u"url";
const WCHAR kDefaultDestination[] = u"http://www.example.com/";

namespace {

constexpr int kDestinationChars = 256;
// ConnectPending while the worker thread is being created: non-zero, so the
// menu already offers "DISCONNECT", and never a thread identifier.
constexpr int32_t kStarting = -1;

std::atomic<bool> g_workerRunning{false};

// Fills `url` (zeroed, kDestinationChars) with the configured destination
// address: the "url" value of the settings key when it is an absolute HTTP(S)
// address that fits, else the default.
void ReadDestination(WCHAR* url) {
  std::memset(url, 0, kDestinationChars * sizeof(WCHAR));
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    WCHAR value[kDestinationChars] = {};
    DWORD type = 0;
    DWORD size = sizeof(value) - sizeof(WCHAR);  // keeps a terminator
    LONG r = RegQueryValueExW(key, kDestinationValueName, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (r == ERROR_SUCCESS && type == REG_SZ && IsHttpUrl(value)) {
      CopyText(url, kDestinationChars, value);
      return;
    }
  }
  CopyText(url, kDestinationChars, kDefaultDestination);
}

DWORD PriorityFromSetting(int8_t prior) {
  switch (prior) {
    case 0: return CONNMGR_PRIORITY_USERINTERACTIVE;
    case 1: return CONNMGR_PRIORITY_USERBACKGROUND;
    case 2: return CONNMGR_PRIORITY_USERIDLE;
    default: return 0;
  }
}

// Ends the worker: stores its report in ConnectPending and lets a new worker
// start.
DWORD FinishWorker(MeterStateRecord& rec, int32_t pending, DWORD exitCode) {
  rec.ConnectPending.store(pending, std::memory_order_relaxed);
  g_workerRunning.store(false, std::memory_order_release);
  return exitCode;
}

}  // namespace

bool ConnectWorkerRunning() { return g_workerRunning.load(std::memory_order_acquire); }

void ToggleConnection(MeterStateRecord& rec) {
  // A worker that still waits counts as an outstanding request even after a
  // poll cleared ConnectPending: hanging up ends its wait, and no second
  // worker ever runs beside it.
  if (rec.Connected == 1 || rec.ConnectPending.load(std::memory_order_relaxed) != 0 ||
      ConnectWorkerRunning()) {
    HangUp(rec);
    return;
  }
  g_workerRunning.store(true, std::memory_order_release);
  rec.ConnectPending.store(kStarting, std::memory_order_relaxed);
  DWORD threadId = 0;
  HANDLE thread = CreateThread(nullptr, 0, ConnectWorker, &rec, 0, &threadId);
  int32_t expected = kStarting;
  if (thread == 0) {
    rec.ConnectPending.compare_exchange_strong(expected, 0, std::memory_order_relaxed);
    g_workerRunning.store(false, std::memory_order_release);
    return;
  }
  // The worker may already have reported; its report wins over the identifier.
  rec.ConnectPending.compare_exchange_strong(expected, int32_t(threadId), std::memory_order_relaxed);
  CloseHandle(thread);  // never waited for
}

DWORD ConnectWorker(void* parameter) {
  MeterStateRecord& rec = *static_cast<MeterStateRecord*>(parameter);
  WCHAR url[kDestinationChars];
  ReadDestination(url);

  GUID destination = {};
  DWORD index = 0;
  if (MapUrlToDestination(url, &destination, &index) == E_FAIL) {
    OutputDebugStringW(u"Could not map the request to a        network identifier");
    return FinishWorker(rec, 0, 0);
  }

  CONNMGR_CONNECTIONINFO info;
  std::memset(&info, 0, sizeof(info));
  info.cbSize = sizeof(info);
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  info.dwPriority = PriorityFromSetting(rec.prior);
  info.guidDestNet = destination;

  HANDLE request = 0;
  if (EstablishConnection(&info, &request) == E_FAIL) return FinishWorker(rec, 0, 0);
  // One request is kept: an older one still held (a connection that came up
  // over another entry) is given back rather than lost.
  HANDLE older = rec.ConnHandle.exchange(request);
  if (older != 0) ReleaseConnection(older, 0);

  for (;;) {
    DWORD status = 0;
    if (GetConnectionStatus(rec.ConnHandle.load(), &status) < 0) break;
    if (status & CONNMGR_STATUS_CONNECTED) {
      OutputDebugStringW(u"Connected!");
      return FinishWorker(rec, 1000, 1);
    }
    if (status & CONNMGR_STATUS_WAITINGCONNECTION) OutputDebugStringW(u"Establishing a          connection....");
    Sleep(100);
    if (status & CONNMGR_STATUS_DISCONNECTED) {
      OutputDebugStringW(u"Disconnected from the          network....");
      break;
    }
  }

  HANDLE held = rec.ConnHandle.exchange(0);
  if (held == 0) return FinishWorker(rec, 1000, 1);  // taken back by HangUp or the close
  if (ReleaseConnection(held, 0) != 0) {
    // Keep it for a later release, unless a newer request took the place.
    HANDLE none = 0;
    if (!rec.ConnHandle.compare_exchange_strong(none, held)) ReleaseConnection(held, 0);
  }
  return FinishWorker(rec, 0, 0);
}

void HangUp(MeterStateRecord& rec) {
  ReleaseConnectionRequest(rec);
  RASCONN connections[kMaxConnections];
  DWORD count = 0;
  if (ListActiveConnections(connections, &count) != 0) return;
  for (DWORD i = 0; i < count; ++i) {
    if (!IsWatchedEntry(rec, connections[i].szEntryName)) continue;
    if (RasHangUp(connections[i].hrasconn) != 0) return;
  }
}
