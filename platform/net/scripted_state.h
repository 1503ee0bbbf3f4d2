// The inside of the scripted network services: everything the script has
// set and everything the calls have done, behind one mutex. Shared by the
// controls (scripted_control.cpp) and the Services implementation
// (scripted_services.cpp).
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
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

// One entry of the call log as it is kept: the operation's name (a string
// literal), its arguments in place, the text only when there is one. The
// log holds the latest kMaxLoggedCalls calls in memory reserved up front,
// so logging a call takes nothing from the heap and a long run (an hour of
// ticks) does not grow.
constexpr size_t kMaxLoggedArgs = 16;
constexpr size_t kMaxLoggedCalls = 4096;
struct LoggedCall {
  const char* op = "";
  DWORD args[kMaxLoggedArgs] = {};
  size_t argCount = 0;
  DWORD out = 0;
  DWORD result = 0;
  // The text: in place when it fits (application names, addresses), else
  // in longText.
  static constexpr size_t kShortText = 64;
  char16_t shortText[kShortText] = {};
  size_t textLength = 0;
  std::u16string longText;
  std::u16string_view Text() const {
    return textLength <= kShortText ? std::u16string_view(shortText, textLength) : std::u16string_view(longText);
  }
};

// Internal to the platform, though the host header names it: its functions
// are not exported.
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
  // The latest kMaxLoggedCalls releases and released handles (handles only
  // grow, so the set's first is the oldest); double releases are counted
  // over the whole run.
  std::set<HANDLE> releasedRequests;
  std::vector<ReleaseRecord> releases;
  size_t doubleReleases = 0;

  // Telephony.
  std::vector<ScriptedLine> lines;
  std::map<std::pair<LineStep, DWORD>, LONG> lineFailures;  // device kEveryDevice: all
  // Live applications and open lines, in the order they were made (handles
  // only grow, so also in handle order). Vectors, so that the open and close
  // of every signal reading reuse their memory.
  std::vector<HLINEAPP> liveApps;
  std::vector<std::pair<HLINE, OpenLine>> openLines;

  // The call log: a ring of at most kMaxLoggedCalls, oldest at callsFirst.
  std::vector<LoggedCall> calls;
  size_t callsFirst = 0;

  State() { calls.reserve(kMaxLoggedCalls); }

  __attribute__((visibility("hidden"))) ScriptedConnection* FindConnection(HRASCONN handle);
  // The scripted failure of `step` for `device`, the device's own before
  // the one for every device.
  __attribute__((visibility("hidden"))) std::optional<LONG> LineFailure(LineStep step, DWORD device) const;
  // Appends to the call log (the oldest call goes when it is full) and
  // answers `result`. `op` is a string literal; at most kMaxLoggedArgs
  // arguments are kept.
  __attribute__((visibility("hidden"))) DWORD Log(const char* op, const DWORD* args, size_t argCount, DWORD out,
                                                  DWORD result, std::u16string_view text = {});
  DWORD Log(const char* op, std::initializer_list<DWORD> args, DWORD out, DWORD result,
            std::u16string_view text = {}) {
    return Log(op, args.begin(), args.size(), out, result, text);
  }
  // The log, oldest first, as the public records.
  __attribute__((visibility("hidden"))) std::vector<NetCall> LoggedCalls() const;
  __attribute__((visibility("hidden"))) bool IsLiveApp(HLINEAPP app) const;
  __attribute__((visibility("hidden"))) std::vector<std::pair<HLINE, OpenLine>>::iterator FindOpenLine(HLINE line);
};

// The Services implementation over a State (scripted_services.cpp).
std::shared_ptr<Services> MakeScriptedServices(std::shared_ptr<ScriptedNetwork::State> state);

}  // namespace ce::net
