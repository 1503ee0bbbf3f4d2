// The scripted network services of the simulated device, and how hosts and
// tests drive them. The item never includes this header: it sees only
// ce/ras.h, ce/connmgr.h and ce/tapi.h, and the substitute answers those
// calls from the script set here. Every setting holds until it is changed;
// everything is thread-safe (the connect worker calls the connection
// manager on its own thread while the user-interface thread polls).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/connmgr.h"
#include "ce/ras.h"
#include "ce/tapi.h"

namespace ce::net {

// The destination network that MapUrlToDestination answers unless scripted.
extern const GUID kInternetDestination;

// Link statistics of one connection, as RasGetLinkStatistics answers them.
struct LinkStats {
  DWORD bytesSent = 0;      // dwBytesXmited
  DWORD bytesReceived = 0;  // dwBytesRcved
  DWORD bps = 0;            // dwBps
  DWORD durationMs = 0;     // dwConnectDuration
};

// What RasHangUp does with a connection: answers `result`; when the result
// is 0 and `removes` is set the connection leaves the list at once.
struct HangUpBehaviour {
  DWORD result = 0;
  bool removes = true;
};

// One step of a connection request's life as GetConnectionStatus answers
// it: `result` (negative: the call fails) and, on success, `status`, for
// the next `polls` polls. The last step of a script answers every poll after.
struct ConnMgrStep {
  HRESULT result = S_OK;
  DWORD status = CONNMGR_STATUS_CONNECTED;
  DWORD polls = 1;
};

// The two calls of the phonebook protocol: the size query (no array or 0
// bytes) and the call that fills the array.
enum class EntriesCall { SizeQuery, Fill };

// The steps of a signal-level reading, for failures.
enum class LineStep { Initialize, NegotiateApi, NegotiateExt, DevCaps, Open, Status, Close, Shutdown };
constexpr DWORD kEveryDevice = 0xFFFFFFFFu;

// One call that reached the substitute, in order of arrival. `args` are the
// call's inputs as 32-bit numbers (below), `out` its main out value, and
// `result` its answer as 32 bits (E_FAIL is 0x80004005).
//   RasEnumConnections    args {bytes offered}                  out: count
//   RasGetConnectStatus   args {handle}                         out: state
//   RasGetLinkStatistics  args {handle, sub-entry}              out: 0
//   RasHangUp             args {handle}                         out: 0
//   RasEnumEntries        args {bytes offered}                  out: count
//   MapUrlToDestination   args {index in}; text: the address    out: Data1 of the network
//   EstablishConnection   args: the record's 16 32-bit words    out: handle
//   GetConnectionStatus   args {handle}                         out: status
//   ReleaseConnection     args {handle, cache}                  out: 0
//   lineInitializeEx      args {API version in, options}; text: the application name; out: app
//   lineNegotiateAPIVersion  args {app, device, low, high}      out: version
//   lineNegotiateExtVersion  args {app, device, API version, low, high}  out: version
//   lineGetDevCaps        args {app, device, API, ext, dwTotalSize}  out: 0
//   lineOpen              args {app, device, API, ext, privileges, media modes}  out: line
//   lineGetLineDevStatus  args {line, dwTotalSize}              out: signal level
//   lineClose             args {line}                           out: 0
//   lineShutdown          args {app}                            out: 0
// Calls refused by the argument checks of the API (null pointers, wrong
// record sizes) never reach the substitute and are not logged.
struct NetCall {
  std::string op;
  std::vector<DWORD> args;
  std::u16string text;
  DWORD out = 0;
  DWORD result = 0;
};

// How one ReleaseConnection call went.
enum class ReleaseOutcome {
  Released,  // the request was live and is given back
  Refused,   // a scripted failure: the request stays live
  Double,    // the request had been released before
  Unknown,   // null, or never handed out
};
struct ReleaseRecord {
  HANDLE handle = 0;
  LONG cache = 0;
  HRESULT result = S_OK;
  ReleaseOutcome outcome = ReleaseOutcome::Released;
};

// Controls of one scripted substitute. Copies share the same substitute.
class ScriptedNetwork {
 public:
  // Phonebook, in the order RasEnumEntries lists it.
  void AddEntry(std::u16string name);
  void ClearEntries();
  // Makes one call of the phonebook protocol answer `result` (0 included)
  // instead of its normal answer; nullopt restores it. A failing call
  // writes nothing.
  void SetEntriesFailure(EntriesCall call, std::optional<DWORD> result);

  // Active connections, in the order RasEnumConnections lists them. A new
  // connection is in `state` with error 0, zero statistics and the common
  // hang-up behaviour. Handles are never reused. The setters answer false
  // for a handle that is not in the list.
  HRASCONN AddConnection(std::u16string entryName, DWORD state = RASCS_Connected);
  bool RemoveConnection(HRASCONN handle);
  std::vector<HRASCONN> Connections() const;
  bool SetConnectStatus(HRASCONN handle, DWORD state, DWORD error = 0);
  bool SetConnectStatusFailure(HRASCONN handle, std::optional<DWORD> result);
  bool SetLinkStats(HRASCONN handle, const LinkStats& stats);
  // E_INVALIDARG is passed as static_cast<DWORD>(E_INVALIDARG). A failing
  // statistics call leaves the caller's record as it was.
  bool SetLinkStatsFailure(HRASCONN handle, std::optional<DWORD> result);
  // Makes RasEnumConnections answer `result` and write nothing.
  void SetEnumFailure(std::optional<DWORD> result);
  // The hang-up behaviour of every connection without one of its own, and
  // of one connection.
  void SetHangUpBehaviour(const HangUpBehaviour& behaviour);
  bool SetHangUpBehaviour(HRASCONN handle, const HangUpBehaviour& behaviour);

  // Connection manager. MapUrlToDestination answers `result` and, when it
  // is not negative, `destination`. EstablishConnection answers `result`
  // and, when it is not negative, a new live request handle (0 otherwise).
  void SetMapUrlResult(HRESULT result, const GUID& destination = kInternetDestination);
  void SetEstablishResult(HRESULT result);
  // The status script of requests established from now on (each request
  // walks its own copy), and of one live request. An empty script answers
  // CONNMGR_STATUS_CONNECTED. Null, unknown and released handles always
  // answer E_INVALIDARG.
  void SetConnMgrScript(std::vector<ConnMgrStep> steps);
  bool SetConnMgrScript(HANDLE request, std::vector<ConnMgrStep> steps);
  // When a request's status first answers bit 0x10 (connected), a
  // connection of `entryName` appears (connected); empty: none appears.
  // With dropOnRelease, releasing that request removes it again.
  void OnConnected(std::u16string entryName, bool dropOnRelease = false);
  // Makes ReleaseConnection of live requests answer `result` (negative) and
  // keep them live; nullopt restores success.
  void SetReleaseFailure(std::optional<HRESULT> result);
  std::vector<HANDLE> LiveConnMgrHandles() const;
  std::vector<ReleaseRecord> Releases() const;  // the latest 4096
  size_t DoubleReleases() const;  // releases of a request released before

  // Telephony line devices, indexed 0 up in the order added; `level` is the
  // raw signal level (0..65535, any 32-bit value is answered as given).
  DWORD AddLine(std::u16string name, DWORD level,
                DWORD mediaModes = LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM);
  bool SetLineLevel(DWORD device, DWORD level);
  // Makes `step` answer `result` (negative) for one device or for every
  // device; nullopt restores it. Initialize and Shutdown ignore the device.
  // A failing step does nothing else (a failing shutdown keeps its lines).
  void SetLineFailure(LineStep step, std::optional<LONG> result, DWORD device = kEveryDevice);
  size_t LiveLineApps() const;  // initialised and not shut down
  size_t OpenLines() const;     // opened and neither closed nor shut down

  // The call log.
  std::vector<NetCall> Calls() const;
  std::vector<NetCall> Calls(std::string_view op) const;  // only those of one operation
  void ClearCalls();

  struct State;  // the substitute's inside

 private:
  explicit ScriptedNetwork(std::shared_ptr<State> state) : state_(std::move(state)) {}
  friend ScriptedNetwork InstallScripted();
  std::shared_ptr<State> state_;
};

// Installs a fresh scripted substitute (no entries, connections or lines;
// every connection-manager call succeeding) as the device's network
// services, replacing any backend before it, and answers its controls.
ScriptedNetwork InstallScripted();

// Removes the installed backend: every network call then fails clearly.
void UninstallNetwork();

}  // namespace ce::net
