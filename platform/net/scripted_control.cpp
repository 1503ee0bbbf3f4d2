// The controls of the scripted network services: what tests and scenarios
// set, and what they read back. Every method takes the substitute's lock.
#include <algorithm>

#include "net/scripted_state.h"

namespace ce::net {

// Our own identifier for "the internet" destination network.
const GUID kInternetDestination = {0x6e6f7276u, 0x616eu, 0x0001u,
                                   {0x4e, 0x45, 0x54, 0x2d, 0x49, 0x4e, 0x45, 0x54}};

using Lock = std::lock_guard<std::mutex>;

// Takes no lock, like the other State helpers: the caller already holds the mutex, which is not
// recursive. The pointer aims into the `connections` vector, so adding or erasing a connection
// invalidates it; use it before either.
ScriptedConnection* ScriptedNetwork::State::FindConnection(HRASCONN handle) {
  for (auto& c : connections) {
    if (c.handle == handle) return &c;
  }
  return nullptr;
}

// Looks for the exact pair first, then for the same step under kEveryDevice. A stored 0 counts as
// found, so a device given 0 passes CheckDevice even while a failure is set for every device.
std::optional<LONG> ScriptedNetwork::State::LineFailure(LineStep step, DWORD device) const {
  auto own = lineFailures.find({step, device});
  if (own != lineFailures.end()) return own->second;
  auto every = lineFailures.find({step, kEveryDevice});
  if (every != lineFailures.end()) return every->second;
  return std::nullopt;
}

// Fills the next slot while the log has room and recycles the oldest once it is full. Returning
// `result` lets a service method log and answer in one expression.
DWORD ScriptedNetwork::State::Log(const char* op, const DWORD* args, size_t argCount, DWORD out,
                                  DWORD result, std::u16string_view text) {
  LoggedCall* entry;
  // The constructor reserved kMaxLoggedCalls slots, so this emplace_back does not reallocate.
  if (calls.size() < kMaxLoggedCalls) {
    entry = &calls.emplace_back();
  } else {
    // In a full ring the slot at callsFirst is the oldest. It is overwritten and the start moves
    // on one, so the new call becomes the last in reading order; from slot 4095 the start wraps to
    // 0.
    entry = &calls[callsFirst];
    callsFirst = (callsFirst + 1) % kMaxLoggedCalls;
  }
  // A recycled slot still holds its former call, so each field that readers use has to be set
  // again here.
  entry->op = op;
  // A longer argument list is cut without notice: with 20 arguments the first 16 are kept and
  // argCount is 16.
  entry->argCount = std::min(argCount, kMaxLoggedArgs);
  std::copy_n(args, entry->argCount, entry->args);
  entry->out = out;
  entry->result = result;
  // The full length also tells Text() which buffer to read, so it must agree with the branch
  // below: 64 characters stay in place, 65 go to longText.
  entry->textLength = text.size();
  if (text.size() <= LoggedCall::kShortText) {
    std::copy(text.begin(), text.end(), entry->shortText);
    entry->longText.clear();
  } else {
    entry->longText.assign(text);
  }
  return result;
}

// Unrolls the ring into oldest-first order. With callsFirst at 2 in a full log, slots 2 to 4095
// come first, then 0 and 1. Until the log fills, callsFirst is 0 and slot order is call order. The
// records are copies, valid after the lock is released.
std::vector<NetCall> ScriptedNetwork::State::LoggedCalls() const {
  std::vector<NetCall> out;
  out.reserve(calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    const LoggedCall& c = calls[(callsFirst + i) % calls.size()];
    out.push_back(NetCall{c.op, std::vector<DWORD>(c.args, c.args + c.argCount), std::u16string(c.Text()), c.out, c.result});
  }
  return out;
}

bool ScriptedNetwork::State::IsLiveApp(HLINEAPP app) const {
  return std::find(liveApps.begin(), liveApps.end(), app) != liveApps.end();
}

// Answers end() for an unknown handle. The iterator is good only until openLines next changes.
std::vector<std::pair<HLINE, OpenLine>>::iterator ScriptedNetwork::State::FindOpenLine(HLINE line) {
  return std::find_if(openLines.begin(), openLines.end(), [&](const auto& e) { return e.first == line; });
}

// One State is shared by the installed services and the returned controls, so what a test sets
// here is what the next service call sees.
ScriptedNetwork InstallScripted() {
  auto state = std::make_shared<ScriptedNetwork::State>();
  Install(MakeScriptedServices(state));
  return ScriptedNetwork(state);
}

void UninstallNetwork() { Install(nullptr); }

// --- Phonebook ---------------------------------------------------------------

void ScriptedNetwork::AddEntry(std::u16string name) {
  Lock lock(state_->mutex);
  state_->entries.push_back(std::move(name));
}

void ScriptedNetwork::ClearEntries() {
  Lock lock(state_->mutex);
  state_->entries.clear();
}

// Index 0 is the size query and 1 the filling call, the same numbering RasEnumEntries derives from
// the offered byte count. Passing nullopt removes the failure.
void ScriptedNetwork::SetEntriesFailure(EntriesCall call, std::optional<DWORD> result) {
  Lock lock(state_->mutex);
  state_->entriesFailure[call == EntriesCall::SizeQuery ? 0 : 1] = result;
}

// --- Connections -------------------------------------------------------------

HRASCONN ScriptedNetwork::AddConnection(std::u16string entryName, DWORD state) {
  Lock lock(state_->mutex);
  ScriptedConnection c;
  c.handle = state_->nextConnection++;
  c.entryName = std::move(entryName);
  c.state = state;
  state_->connections.push_back(std::move(c));
  // Read while the lock is still held, so the last element is certainly the one just added.
  return state_->connections.back().handle;
}

bool ScriptedNetwork::RemoveConnection(HRASCONN handle) {
  Lock lock(state_->mutex);
  auto& list = state_->connections;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.handle == handle; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

std::vector<HRASCONN> ScriptedNetwork::Connections() const {
  Lock lock(state_->mutex);
  std::vector<HRASCONN> handles;
  for (auto& c : state_->connections) handles.push_back(c.handle);
  return handles;
}

// Changes what later status calls report, but a failure set with SetConnectStatusFailure still
// wins until it is cleared.
bool ScriptedNetwork::SetConnectStatus(HRASCONN handle, DWORD state, DWORD error) {
  Lock lock(state_->mutex);
  ScriptedConnection* c = state_->FindConnection(handle);
  if (c == nullptr) return false;
  c->state = state;
  c->error = error;
  return true;
}

bool ScriptedNetwork::SetConnectStatusFailure(HRASCONN handle, std::optional<DWORD> result) {
  Lock lock(state_->mutex);
  ScriptedConnection* c = state_->FindConnection(handle);
  if (c == nullptr) return false;
  c->statusFailure = result;
  return true;
}

bool ScriptedNetwork::SetLinkStats(HRASCONN handle, const LinkStats& stats) {
  Lock lock(state_->mutex);
  ScriptedConnection* c = state_->FindConnection(handle);
  if (c == nullptr) return false;
  c->stats = stats;
  return true;
}

bool ScriptedNetwork::SetLinkStatsFailure(HRASCONN handle, std::optional<DWORD> result) {
  Lock lock(state_->mutex);
  ScriptedConnection* c = state_->FindConnection(handle);
  if (c == nullptr) return false;
  c->statsFailure = result;
  return true;
}

void ScriptedNetwork::SetEnumFailure(std::optional<DWORD> result) {
  Lock lock(state_->mutex);
  state_->enumFailure = result;
}

void ScriptedNetwork::SetHangUpBehaviour(const HangUpBehaviour& behaviour) {
  Lock lock(state_->mutex);
  state_->hangUp = behaviour;
}

// From now on this connection ignores the common behaviour, including later changes to it.
bool ScriptedNetwork::SetHangUpBehaviour(HRASCONN handle, const HangUpBehaviour& behaviour) {
  Lock lock(state_->mutex);
  ScriptedConnection* c = state_->FindConnection(handle);
  if (c == nullptr) return false;
  c->hangUp = behaviour;
  return true;
}

// --- Connection manager ------------------------------------------------------

void ScriptedNetwork::SetMapUrlResult(HRESULT result, const GUID& destination) {
  Lock lock(state_->mutex);
  state_->mapResult = result;
  state_->mapDestination = destination;
}

void ScriptedNetwork::SetEstablishResult(HRESULT result) {
  Lock lock(state_->mutex);
  state_->establishResult = result;
}

// Applies to requests established afterwards: EstablishConnection copies the script into each
// request, so live ones keep theirs.
void ScriptedNetwork::SetConnMgrScript(std::vector<ConnMgrStep> steps) {
  Lock lock(state_->mutex);
  state_->script = std::move(steps);
}

bool ScriptedNetwork::SetConnMgrScript(HANDLE request, std::vector<ConnMgrStep> steps) {
  Lock lock(state_->mutex);
  auto it = state_->liveRequests.find(request);
  if (it == state_->liveRequests.end()) return false;
  it->second.script = std::move(steps);
  // Progress must restart with the new script. A request at step 3 given a two-step script would
  // otherwise index past its end in GetConnectionStatus.
  it->second.step = 0;
  it->second.pollsInStep = 0;
  return true;
}

// An empty name means that reaching the connected state adds no connection. Both values are read
// when a request first connects, so a later change leaves connections already made as they were.
void ScriptedNetwork::OnConnected(std::u16string entryName, bool dropOnRelease) {
  Lock lock(state_->mutex);
  state_->onConnectedEntry = std::move(entryName);
  state_->dropOnRelease = dropOnRelease;
}

// Affects live handles only. A refused request stays live and can be released again once the
// failure is cleared with nullopt.
void ScriptedNetwork::SetReleaseFailure(std::optional<HRESULT> result) {
  Lock lock(state_->mutex);
  state_->releaseFailure = result;
}

std::vector<HANDLE> ScriptedNetwork::LiveConnMgrHandles() const {
  Lock lock(state_->mutex);
  std::vector<HANDLE> handles;
  for (auto& [handle, request] : state_->liveRequests) handles.push_back(handle);
  return handles;
}

std::vector<ReleaseRecord> ScriptedNetwork::Releases() const {
  Lock lock(state_->mutex);
  return state_->releases;
}

size_t ScriptedNetwork::DoubleReleases() const {
  Lock lock(state_->mutex);
  return state_->doubleReleases;
}

// --- Telephony ---------------------------------------------------------------

DWORD ScriptedNetwork::AddLine(std::u16string name, DWORD level, DWORD mediaModes) {
  Lock lock(state_->mutex);
  state_->lines.push_back(ScriptedLine{std::move(name), level, mediaModes});
  // The index is the device identifier. Lines are only appended, so it stays valid: the first line
  // is 0, the second 1.
  return static_cast<DWORD>(state_->lines.size() - 1);
}

bool ScriptedNetwork::SetLineLevel(DWORD device, DWORD level) {
  Lock lock(state_->mutex);
  if (device >= state_->lines.size()) return false;
  state_->lines[device].level = level;
  return true;
}

void ScriptedNetwork::SetLineFailure(LineStep step, std::optional<LONG> result, DWORD device) {
  Lock lock(state_->mutex);
  // These two steps concern no single device and the services look them up under kEveryDevice;
  // stored under a device number, the failure would never be found.
  if (step == LineStep::Initialize || step == LineStep::Shutdown) device = kEveryDevice;
  if (result) {
    state_->lineFailures[{step, device}] = *result;
  } else {
    state_->lineFailures.erase({step, device});
  }
}

size_t ScriptedNetwork::LiveLineApps() const {
  Lock lock(state_->mutex);
  return state_->liveApps.size();
}

size_t ScriptedNetwork::OpenLines() const {
  Lock lock(state_->mutex);
  return state_->openLines.size();
}

// --- Call log ----------------------------------------------------------------

std::vector<NetCall> ScriptedNetwork::Calls() const {
  Lock lock(state_->mutex);
  return state_->LoggedCalls();
}

// Filters a fresh copy of the log, which is why its elements can be moved from without touching
// the log itself.
std::vector<NetCall> ScriptedNetwork::Calls(std::string_view op) const {
  Lock lock(state_->mutex);
  std::vector<NetCall> matching;
  for (auto& c : state_->LoggedCalls()) {
    if (c.op == op) matching.push_back(std::move(c));
  }
  return matching;
}

void ScriptedNetwork::ClearCalls() {
  Lock lock(state_->mutex);
  state_->calls.clear();
  // The start has to go back to 0 with the contents. Left at 5, a log refilled with three calls
  // would be read from slot 5 % 3 = 2, out of order.
  state_->callsFirst = 0;
}

}  // namespace ce::net
