// The inside of the scripted network services: everything the script has
// set and everything the calls have done, behind one mutex. Shared by the
// controls (scripted_control.cpp) and the Services implementation
// (scripted_services.cpp).
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ce/net_script.h"
#include "net/services.h"

namespace ce::net {

struct ScriptedConnection {
  HRASCONN handle = 0;
  std::u16string entryName;
  DWORD state = RASCS_Connected;
  DWORD error = 0;
  std::optional<DWORD> statusFailure;
  LinkStats stats;
  std::optional<DWORD> statsFailure;
  std::optional<HangUpBehaviour> hangUp;  // none: the common behaviour
};

struct ScriptedRequest {
  std::vector<ConnMgrStep> script;
  size_t step = 0;         // index into script
  DWORD pollsInStep = 0;   // polls answered by the current step
  bool connectionMade = false;
  HRASCONN connection = 0;  // the connection OnConnected made, or 0
  bool dropOnRelease = false;
};

struct ScriptedLine {
  std::u16string name;
  DWORD level = 0;
  DWORD mediaModes = 0;
};

struct OpenLine {
  HLINEAPP app = 0;
  DWORD device = 0;
  DWORD mediaModes = 0;
};

struct ScriptedNetwork::State {
  mutable std::mutex mutex;  // guards every field below

  // Handles come from one counter per kind, never reused, so a handle of one
  // kind passed where another is due is always unknown.
  DWORD nextConnection = 0x00010001u;
  DWORD nextRequest = 0x00020001u;
  DWORD nextApp = 0x00030001u;
  DWORD nextLine = 0x00040001u;

  // Remote access service.
  std::vector<std::u16string> entries;
  std::optional<DWORD> entriesFailure[2];  // by EntriesCall
  std::vector<ScriptedConnection> connections;
  std::optional<DWORD> enumFailure;
  HangUpBehaviour hangUp;

  // Connection manager.
  HRESULT mapResult = S_OK;
  GUID mapDestination = kInternetDestination;
  HRESULT establishResult = S_OK;
  std::vector<ConnMgrStep> script;
  std::u16string onConnectedEntry;
  bool dropOnRelease = false;
  std::optional<HRESULT> releaseFailure;
  std::map<HANDLE, ScriptedRequest> liveRequests;
  std::set<HANDLE> releasedRequests;
  std::vector<ReleaseRecord> releases;

  // Telephony.
  std::vector<ScriptedLine> lines;
  std::map<std::pair<LineStep, DWORD>, LONG> lineFailures;  // device kEveryDevice: all
  std::set<HLINEAPP> liveApps;
  std::map<HLINE, OpenLine> openLines;

  std::vector<NetCall> calls;

  ScriptedConnection* FindConnection(HRASCONN handle);
  // The scripted failure of `step` for `device`, the device's own before
  // the one for every device.
  std::optional<LONG> LineFailure(LineStep step, DWORD device) const;
  // Appends to the call log and answers `result`.
  DWORD Log(std::string op, std::vector<DWORD> args, DWORD out, DWORD result,
            std::u16string text = {});
};

// The Services implementation over a State (scripted_services.cpp).
std::shared_ptr<Services> MakeScriptedServices(std::shared_ptr<ScriptedNetwork::State> state);

}  // namespace ce::net
