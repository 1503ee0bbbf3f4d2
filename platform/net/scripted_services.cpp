// The scripted network services: answers every call of the seam from the
// script in ScriptedNetwork::State and logs it. Each call holds the lock
// for its whole duration, so calls from the user-interface thread and the
// connect worker are serialised.
#include <cstring>

#include "net/records.h"
#include "net/scripted_state.h"

namespace ce::net {
namespace {

using Lock = std::lock_guard<std::mutex>;

// Versions every scripted line device supports.
constexpr DWORD kApiLow = 0x00010003u;
constexpr DWORD kApiHigh = 0x00020002u;
constexpr DWORD kExtLow = 0x00010000u;
constexpr DWORD kExtHigh = 0x00010001u;

// Keeps the 32-bit pattern, so negative results can go through the log's unsigned fields and be
// cast back unchanged: -1 becomes 0xFFFFFFFF and returns as -1.
constexpr DWORD Bits(LONG v) { return static_cast<DWORD>(v); }

// The highest version in [low, high] that a [supportedLow, supportedHigh]
// device agrees to, or 0 when the ranges do not meet.
DWORD Negotiate(DWORD low, DWORD high, DWORD supportedLow, DWORD supportedHigh) {
  // Takes the lower of the two upper bounds, then checks it against both lower bounds. For a
  // device supporting 0x00010003 to 0x00020002, an offer of 0x00010000 to 0x00030000 gives
  // 0x00020002, while 0x00010000 to 0x00010002 gives 0 because the best falls below the supported
  // range. 0 can mean "no agreement" because both supported ranges start above it.
  DWORD best = high < supportedHigh ? high : supportedHigh;
  if (low > high || best < low || best < supportedLow) return 0;
  return best;
}

// The methods share a pattern: take the lock, save the input arguments, check handles, apply any
// scripted failure, act on the state, and log the answer on the way out. Handle checks come before
// scripted failures, so a wrong handle is reported as such even when a failure is set.
class ScriptedServices final : public Services {
 public:
  explicit ScriptedServices(std::shared_ptr<ScriptedNetwork::State> state)
      : s_(std::move(state)) {}

  // --- Remote access service -------------------------------------------------

  DWORD RasEnumConnections(RASCONN* lprasconn, DWORD* lpcb, DWORD* lpcConnections) override {
    Lock lock(s_->mutex);
    // Saved first because FillConnectionList overwrites *lpcb with the bytes needed or used, and
    // the log should show what the caller offered.
    const DWORD offered = *lpcb;
    if (s_->enumFailure) return s_->Log("RasEnumConnections", {offered}, 0, *s_->enumFailure);
    // With two connections the need is 2 * 52 = 104 bytes. An offer of 52 gets
    // ERROR_BUFFER_TOO_SMALL with *lpcb 104 and a count of 2, and that count is logged as the
    // output too.
    DWORD r = FillConnectionList(s_->connections, lprasconn, lpcb, lpcConnections);
    return s_->Log("RasEnumConnections", {offered}, *lpcConnections, r);
  }

  DWORD RasGetConnectStatus(HRASCONN hrasconn, RASCONNSTATUS* status) override {
    Lock lock(s_->mutex);
    ScriptedConnection* c = s_->FindConnection(hrasconn);
    if (c == nullptr) return s_->Log("RasGetConnectStatus", {hrasconn}, 0, ERROR_INVALID_HANDLE);
    // A scripted failure returns before `status` is touched.
    if (c->statusFailure) return s_->Log("RasGetConnectStatus", {hrasconn}, 0, *c->statusFailure);
    FillConnectStatus(static_cast<RASCONNSTATE>(c->state), c->error, u"modem", u"Cellular Line", status);
    return s_->Log("RasGetConnectStatus", {hrasconn}, c->state, 0);
  }

  DWORD RasGetLinkStatistics(HRASCONN hRasConn, DWORD dwSubEntry, RAS_STATS* stats) override {
    Lock lock(s_->mutex);
    const std::initializer_list<DWORD> args{hRasConn, dwSubEntry};
    ScriptedConnection* c = s_->FindConnection(hRasConn);
    // Sub-entry 0 is the whole link and 1 its only link; others do not exist.
    if (c == nullptr || dwSubEntry > 1) {
      return s_->Log("RasGetLinkStatistics", args, 0, Bits(E_INVALIDARG));
    }
    if (c->statsFailure) return s_->Log("RasGetLinkStatistics", args, 0, *c->statsFailure);
    FillLinkStatistics(c->stats, stats);
    return s_->Log("RasGetLinkStatistics", args, 0, 0);
  }

  DWORD RasHangUp(HRASCONN hrasconn) override {
    Lock lock(s_->mutex);
    ScriptedConnection* c = s_->FindConnection(hrasconn);
    if (c == nullptr) return s_->Log("RasHangUp", {hrasconn}, 0, ERROR_INVALID_HANDLE);
    // Copied by value, because the erase below invalidates `c`. The connection's own behaviour
    // replaces the common one as a whole; the two are not merged.
    HangUpBehaviour b = c->hangUp.value_or(s_->hangUp);
    // A result of 0 without `removes` reports success yet leaves the connection listed, and a
    // non-zero result leaves it listed whatever `removes` says.
    if (b.result == 0 && b.removes) {
      std::erase_if(s_->connections, [&](auto& x) { return x.handle == hrasconn; });
    }
    return s_->Log("RasHangUp", {hrasconn}, 0, b.result);
  }

  DWORD RasEnumEntries(RASENTRYNAME* lprasentryname, DWORD* lpcb, DWORD* lpcEntries) override {
    Lock lock(s_->mutex);
    const DWORD offered = *lpcb;
    // Decided by the offered size alone, before FillEntries changes *lpcb; the number matches the
    // slots SetEntriesFailure writes.
    const int call = offered == 0 ? 0 : 1;  // size query, or the call that fills
    if (s_->entriesFailure[call]) {
      return s_->Log("RasEnumEntries", {offered}, 0, *s_->entriesFailure[call]);
    }
    DWORD r = FillEntries(s_->entries, lprasentryname, lpcb, lpcEntries);
    return s_->Log("RasEnumEntries", {offered}, *lpcEntries, r);
  }

  // --- Connection manager ----------------------------------------------------

  HRESULT MapUrlToDestination(LPCWSTR pwszURL, GUID* pguid, DWORD* pdwIndex) override {
    Lock lock(s_->mutex);
    const std::initializer_list<DWORD> args{*pdwIndex};
    DWORD out = 0;
    // HRESULTs are signed and failures are negative, so success codes other than S_OK also hand
    // out the destination. On failure *pguid is left alone and 0 is logged.
    if (s_->mapResult >= 0) {
      *pguid = s_->mapDestination;
      out = pguid->Data1;
    }
    return static_cast<HRESULT>(
        s_->Log("MapUrlToDestination", args, out, Bits(s_->mapResult), std::u16string_view(pwszURL)));
  }

  HRESULT EstablishConnection(const CONNMGR_CONNECTIONINFO& info, HANDLE* phConnection) override {
    Lock lock(s_->mutex);
    // The structure is logged as raw 32-bit words in memory order, of which Log keeps at most the
    // first 16.
    std::vector<DWORD> words(sizeof info / sizeof(DWORD));
    std::memcpy(words.data(), &info, sizeof info);
    *phConnection = 0;
    // A handle is used up only on success. A failed call leaves *phConnection 0 and no request to
    // release.
    if (s_->establishResult >= 0) {
      HANDLE h = s_->nextRequest++;
      ScriptedRequest request;
      // A private copy, so each request steps through the script at its own pace and later changes
      // to the common script do not reach it.
      request.script = s_->script;
      s_->liveRequests.emplace(h, std::move(request));
      *phConnection = h;
    }
    return static_cast<HRESULT>(
        s_->Log("EstablishConnection", words.data(), words.size(), *phConnection, Bits(s_->establishResult)));
  }

  // Each poll of a live request advances its script. With a first step of 2 polls, polls one and
  // two answer from it and the third finds pollsInStep at 2, moves on and answers from the next.
  // The first poll that succeeds with the connected bit set may also add a connection, which
  // RasEnumConnections then lists.
  HRESULT GetConnectionStatus(HANDLE hConnection, DWORD* pdwStatus) override {
    Lock lock(s_->mutex);
    auto it = s_->liveRequests.find(hConnection);
    if (it == s_->liveRequests.end()) {
      return static_cast<HRESULT>(
          s_->Log("GetConnectionStatus", {hConnection}, 0, Bits(E_INVALIDARG)));
    }
    ScriptedRequest& r = it->second;
    ConnMgrStep step;  // an empty script: connected
    if (!r.script.empty()) {
      // Skip steps that are used up; the last step answers for ever.
      while (r.step + 1 < r.script.size() && r.pollsInStep >= r.script[r.step].polls) {
        ++r.step;
        r.pollsInStep = 0;
      }
      step = r.script[r.step];
      // Stops at the maximum rather than wrapping to 0, which would make a used-up step look
      // fresh.
      if (r.pollsInStep < 0xFFFFFFFFu) ++r.pollsInStep;
    }
    // A failing step leaves *pdwStatus unwritten and makes no connection, even if its status has
    // the connected bit.
    if (step.result < 0) {
      return static_cast<HRESULT>(s_->Log("GetConnectionStatus", {hConnection}, 0, Bits(step.result)));
    }
    *pdwStatus = step.status;
    // connectionMade limits a request to one connection, however often it is polled while
    // connected or given a new script.
    if ((step.status & CONNMGR_STATUS_CONNECTED) != 0 && !r.connectionMade &&
        !s_->onConnectedEntry.empty()) {
      r.connectionMade = true;
      // Fixed per request at this moment, so a later OnConnected call does not alter what
      // releasing this request does.
      r.dropOnRelease = s_->dropOnRelease;
      ScriptedConnection c;
      c.handle = s_->nextConnection++;
      c.entryName = s_->onConnectedEntry;
      r.connection = c.handle;
      s_->connections.push_back(std::move(c));
    }
    return static_cast<HRESULT>(
        s_->Log("GetConnectionStatus", {hConnection}, step.status, Bits(step.result)));
  }

  // Ends a live request, or records why it could not. Every attempt adds a ReleaseRecord,
  // including refused, repeated and unknown ones.
  HRESULT ReleaseConnection(HANDLE hConnection, LONG lCache) override {
    Lock lock(s_->mutex);
    ReleaseRecord rec{hConnection, lCache, S_OK, ReleaseOutcome::Released};
    auto it = s_->liveRequests.find(hConnection);
    if (it == s_->liveRequests.end()) {
      rec.result = E_INVALIDARG;
      // A handle still remembered in releasedRequests is a double release; any other is unknown,
      // including one whose entry has since been dropped from the set.
      rec.outcome = s_->releasedRequests.count(hConnection) ? ReleaseOutcome::Double
                                                            : ReleaseOutcome::Unknown;
    } else if (s_->releaseFailure) {
      rec.result = *s_->releaseFailure;
      // The request stays in liveRequests, so it can still be polled and released.
      rec.outcome = ReleaseOutcome::Refused;
    } else {
      if (it->second.dropOnRelease && it->second.connection != 0) {
        // Copied out for the comparison; the request itself must stay until after this block,
        // since `it` points to it. If RasHangUp already removed the connection, the erase matches
        // nothing.
        HRASCONN made = it->second.connection;
        std::erase_if(s_->connections, [&](auto& x) { return x.handle == made; });
      }
      s_->liveRequests.erase(it);
      s_->releasedRequests.insert(hConnection);
      // The set is ordered, so begin() is the lowest handle. At 4097 entries that one goes, which
      // bounds memory over long runs.
      if (s_->releasedRequests.size() > kMaxLoggedCalls) s_->releasedRequests.erase(s_->releasedRequests.begin());
    }
    // Counted apart from the list below, so the total keeps growing after old records are dropped.
    if (rec.outcome == ReleaseOutcome::Double) ++s_->doubleReleases;
    if (s_->releases.size() >= kMaxLoggedCalls) s_->releases.erase(s_->releases.begin());
    s_->releases.push_back(rec);
    return static_cast<HRESULT>(
        s_->Log("ReleaseConnection", {hConnection, Bits(lCache)}, 0, Bits(rec.result)));
  }

  // --- Telephony line service ------------------------------------------------

  LONG LineInitializeEx(HLINEAPP* lphLineApp, LPCWSTR appName, DWORD* lpdwNumDevs,
                        DWORD* lpdwAPIVersion, LINEINITIALIZEEXPARAMS* params) override {
    Lock lock(s_->mutex);
    // Holds the values as they came in; *lpdwAPIVersion may be lowered further down.
    const std::initializer_list<DWORD> args{*lpdwAPIVersion, params->dwOptions};
    const std::u16string_view name(appName);
    LONG r = 0;
    if (auto f = s_->LineFailure(LineStep::Initialize, kEveryDevice)) {
      r = *f;
    } else if (*lpdwAPIVersion < kApiLow) {
      r = LINEERR_INCOMPATIBLEAPIVERSION;
    } else if (params->dwOptions != LINEINITIALIZEEXOPTION_USEEVENT) {
      r = LINEERR_INVALPARAM;  // the device reports events only through an event
    }
    // All refusals leave here, before a handle is issued or an output written.
    if (r != 0) return static_cast<LONG>(s_->Log("lineInitializeEx", args, 0, Bits(r), name));
    HLINEAPP app = s_->nextApp++;
    s_->liveApps.push_back(app);
    *lphLineApp = app;
    *lpdwNumDevs = static_cast<DWORD>(s_->lines.size());
    // Lowers the version only if the caller asked for more than is supported: 0x00030000 becomes
    // 0x00020002, while 0x00010004 stays as it is.
    if (*lpdwAPIVersion > kApiHigh) *lpdwAPIVersion = kApiHigh;
    params->dwNeededSize = sizeof(LINEINITIALIZEEXPARAMS);
    params->dwUsedSize = sizeof(LINEINITIALIZEEXPARAMS);
    params->hEvent = 0;  // the substitute raises no line events
    return static_cast<LONG>(s_->Log("lineInitializeEx", args, app, 0, name));
  }

  // Common checks of the per-device calls: a live application, a device
  // that exists, no scripted failure of `step`.
  LONG CheckDevice(HLINEAPP app, DWORD device, LineStep step) const {
    // The order decides which error wins: a bad application handle hides a bad device, and both
    // hide a scripted failure.
    if (!s_->IsLiveApp(app)) return LINEERR_INVALAPPHANDLE;
    if (device >= s_->lines.size()) return LINEERR_BADDEVICEID;
    if (auto f = s_->LineFailure(step, device)) return *f;
    return 0;
  }

  LONG LineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD low, DWORD high, DWORD* version,
                               LINEEXTENSIONID* extensionId) override {
    Lock lock(s_->mutex);
    const std::initializer_list<DWORD> args{app, device, low, high};
    LONG r = CheckDevice(app, device, LineStep::NegotiateApi);
    DWORD agreed = 0;
    // `agreed` stays 0 on every failing path, so the log shows 0 whenever the outputs were not
    // written.
    if (r == 0) {
      agreed = Negotiate(low, high, kApiLow, kApiHigh);
      if (agreed == 0) r = LINEERR_INCOMPATIBLEAPIVERSION;
    }
    if (r == 0) {
      *version = agreed;
      *extensionId = LINEEXTENSIONID{};
    }
    return static_cast<LONG>(s_->Log("lineNegotiateAPIVersion", args, agreed, Bits(r)));
  }

  LONG LineNegotiateExtVersion(HLINEAPP app, DWORD device, DWORD apiVersion, DWORD low, DWORD high,
                               DWORD* version) override {
    Lock lock(s_->mutex);
    const std::initializer_list<DWORD> args{app, device, apiVersion, low, high};
    LONG r = CheckDevice(app, device, LineStep::NegotiateExt);
    DWORD agreed = 0;
    if (r == 0) {
      // Uses the extension range, separate from the API one. The apiVersion argument is logged but
      // not checked against an earlier negotiation.
      agreed = Negotiate(low, high, kExtLow, kExtHigh);
      if (agreed == 0) r = LINEERR_INCOMPATIBLEEXTVERSION;
    }
    if (r == 0) *version = agreed;
    return static_cast<LONG>(s_->Log("lineNegotiateExtVersion", args, agreed, Bits(r)));
  }

  LONG LineGetDevCaps(HLINEAPP app, DWORD device, DWORD apiVersion, DWORD extVersion,
                      LINEDEVCAPS* caps) override {
    Lock lock(s_->mutex);
    // The caller must have set dwTotalSize: it is read here for the log and limits what
    // FillDevCaps may write.
    const std::initializer_list<DWORD> args{app, device, apiVersion, extVersion, caps->dwTotalSize};
    LONG r = CheckDevice(app, device, LineStep::DevCaps);
    if (r == 0) {
      const ScriptedLine& line = s_->lines[device];
      FillDevCaps(line.name, line.mediaModes, device, caps);
    }
    return static_cast<LONG>(s_->Log("lineGetDevCaps", args, 0, Bits(r)));
  }

  LONG LineOpen(HLINEAPP app, DWORD device, HLINE* lphLine, DWORD apiVersion, DWORD extVersion,
                DWORD_PTR /*callbackInstance*/, DWORD privileges, DWORD mediaModes) override {
    Lock lock(s_->mutex);
    const std::initializer_list<DWORD> args{app, device, apiVersion, extVersion, privileges, mediaModes};
    LONG r = CheckDevice(app, device, LineStep::Open);
    // Accepts 1 to 7, that is at least one of the low three bits and none above them: 0 and 8 are
    // both refused.
    if (r == 0 && (privileges == 0 || (privileges & ~DWORD{7}) != 0)) r = LINEERR_INVALPARAM;
    // The requested modes must be a subset of the line's: on a line with 0x14, 0x04 passes and
    // 0x08 does not. Testing r first matters, because CheckDevice has then proved that `device` is
    // a valid index.
    if (r == 0 && (mediaModes & ~s_->lines[device].mediaModes) != 0) r = LINEERR_INVALPARAM;
    if (r != 0) return static_cast<LONG>(s_->Log("lineOpen", args, 0, Bits(r)));
    HLINE line = s_->nextLine++;
    s_->openLines.emplace_back(line, OpenLine{app, device, mediaModes});
    *lphLine = line;
    return static_cast<LONG>(s_->Log("lineOpen", args, line, 0));
  }

  // Reports through an open line, but the level comes from the device's current entry, so a
  // SetLineLevel change shows at once on lines opened earlier.
  LONG LineGetLineDevStatus(HLINE hLine, LINEDEVSTATUS* status) override {
    Lock lock(s_->mutex);
    const std::initializer_list<DWORD> args{hLine, status->dwTotalSize};
    auto it = s_->FindOpenLine(hLine);
    LONG r = 0;
    if (it == s_->openLines.end()) {
      r = LINEERR_INVALLINEHANDLE;
    } else if (auto f = s_->LineFailure(LineStep::Status, it->second.device)) {
      r = *f;
    }
    if (r != 0) return static_cast<LONG>(s_->Log("lineGetLineDevStatus", args, 0, Bits(r)));
    const DWORD device = it->second.device;
    DWORD opens = 0;
    // Counts opens of the device by all applications, this handle included, so the figure is at
    // least 1.
    for (auto& [h, open] : s_->openLines) opens += open.device == device ? 1 : 0;
    // Has to come before the assignments, since it zeroes everything after dwTotalSize.
    ClearLineDevStatus(status);
    status->dwNumOpens = opens;
    status->dwOpenMediaModes = it->second.mediaModes;
    status->dwSignalLevel = s_->lines[device].level;
    status->dwBatteryLevel = 0xFFFFu;
    return static_cast<LONG>(s_->Log("lineGetLineDevStatus", args, status->dwSignalLevel, 0));
  }

  LONG LineClose(HLINE hLine) override {
    Lock lock(s_->mutex);
    auto it = s_->FindOpenLine(hLine);
    LONG r = 0;
    if (it == s_->openLines.end()) {
      // An unknown handle also covers a line already closed, or one removed with its application
      // by LineShutdown.
      r = LINEERR_INVALLINEHANDLE;
    } else if (auto f = s_->LineFailure(LineStep::Close, it->second.device)) {
      // The line stays open after a scripted failure and still counts in OpenLines() and
      // dwNumOpens.
      r = *f;
    } else {
      s_->openLines.erase(it);
    }
    return static_cast<LONG>(s_->Log("lineClose", {hLine}, 0, Bits(r)));
  }

  LONG LineShutdown(HLINEAPP hLineApp) override {
    Lock lock(s_->mutex);
    LONG r = 0;
    if (!s_->IsLiveApp(hLineApp)) {
      r = LINEERR_INVALAPPHANDLE;
    } else if (auto f = s_->LineFailure(LineStep::Shutdown, kEveryDevice)) {
      r = *f;
    } else {
      std::erase(s_->liveApps, hLineApp);
      // Shutting down closes the application's remaining lines too; otherwise they would keep
      // counting as open with no live owner. Lines of other applications stay.
      std::erase_if(s_->openLines, [&](auto& entry) { return entry.second.app == hLineApp; });
    }
    return static_cast<LONG>(s_->Log("lineShutdown", {hLineApp}, 0, Bits(r)));
  }

 private:
  // Shared with the ScriptedNetwork controls, so the state lives as long as either side needs it.
  std::shared_ptr<ScriptedNetwork::State> s_;
};

}  // namespace

std::shared_ptr<Services> MakeScriptedServices(std::shared_ptr<ScriptedNetwork::State> state) {
  return std::make_shared<ScriptedServices>(std::move(state));
}

}  // namespace ce::net
