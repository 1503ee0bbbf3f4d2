// The connection manager on Linux. An address maps to one destination: the
// watched entry that the host names (LinuxOptions::connectTarget) when it is
// an interface or a NetworkManager profile; without a watched entry, the
// interface of the default route. A watched entry that does not exist maps
// to nothing, so no other interface is ever brought up in its place. A request brings that destination up on the worker (nmcli,
// else ip link ... up) and its status follows the interface's state.
#include <cstdio>
#include <cstring>

#include "net/linux_services.h"
#include "kernel/utf.h"
#include "net/linux_tools.h"

namespace ce::linuxnet {

namespace {

// Marks a destination identifier as one of this backend's (Data1 holds the
// destination's number, from 1).
constexpr WORD kGuidData2 = 0x4c4e;
constexpr WORD kGuidData3 = 0x6e76;
constexpr BYTE kGuidData4[8] = {'l', 'i', 'n', 'u', 'x', 'n', 'e', 't'};
constexpr uint32_t kListTimeoutMs = 2000;

std::string ReadSmallFile(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "re")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (1u << 20))
      text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

}  // namespace

HRESULT LinuxServices::MapUrlToDestination(LPCWSTR pwszURL, GUID* pguid, DWORD* pdwIndex) {
  if (pwszURL[0] == 0 || *pdwIndex != 0) return E_FAIL;  // one destination: the internet
  Destination chosen{"", false};
  bool loopback = false;  // the wanted name is a loopback interface, which is no entry
  std::u16string wanted = options_.connectTarget ? options_.connectTarget() : std::u16string();
  if (!wanted.empty()) {
    // The watched entry, as the phonebook listed it: an interface first...
    for (const std::string& name : sysfs_.ListInterfaces()) {
      std::optional<LinkSample> s = sysfs_.ReadLink(name);
      if (!s || AsEntryName(name) != wanted) continue;
      if (Shown(*s)) chosen = {name, false};
      else if ((s->flags & kIffLoopback) != 0) loopback = true;
    }
    // ...else a NetworkManager profile of that (possibly cut) name.
    if (chosen.target.empty() && NetworkManagerRuns()) {
      CommandResult r = Run("nmcli", {"-t", "-f", "NAME", "connection", "show"}, kListTimeoutMs);
      if (r.Succeeded()) {
        for (const std::string& profile : ParseNmcliNames(r.out)) {
          if (AsEntryName(profile) == wanted) {
            chosen = {profile, true};
            break;
          }
        }
      }
    }
  }
  if (chosen.target.empty() && !wanted.empty()) {
    ReportFailure("norvane: cannot connect " + ce::kernel::Utf16ToUtf8Lossy(wanted) +
                  (loopback ? ": it is the loopback interface, which is not metered\n"
                            : ": no interface or connection profile of that name\n"));
    return E_FAIL;
  }
  if (chosen.target.empty()) {
    std::string route = ParseDefaultRouteInterface(ReadSmallFile(options_.procRoot + "/net/route"));
    if (!route.empty()) chosen = {route, false};
  }
  if (chosen.target.empty() || chosen.target.front() == '-') return E_FAIL;

  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t number = 0;
  for (size_t i = 0; i < destinations_.size(); ++i) {
    if (destinations_[i].target == chosen.target && destinations_[i].profile == chosen.profile)
      number = static_cast<uint32_t>(i + 1);
  }
  if (number == 0) {
    destinations_.push_back(chosen);
    number = static_cast<uint32_t>(destinations_.size());
  }
  pguid->Data1 = number;
  pguid->Data2 = kGuidData2;
  pguid->Data3 = kGuidData3;
  std::memcpy(pguid->Data4, kGuidData4, sizeof kGuidData4);
  *pdwIndex = 1;
  return S_OK;
}

HRESULT LinuxServices::EstablishConnection(const CONNMGR_CONNECTIONINFO& info,
                                           HANDLE* phConnection) {
  *phConnection = 0;
  const GUID& g = info.guidDestNet;
  if ((info.dwParams & CONNMGR_PARAM_GUIDDESTNET) == 0 || g.Data2 != kGuidData2 ||
      g.Data3 != kGuidData3 || std::memcmp(g.Data4, kGuidData4, sizeof kGuidData4) != 0)
    return E_FAIL;
  Destination destination;
  HANDLE handle = 0;
  auto job = std::make_shared<JobOutcome>();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (g.Data1 == 0 || g.Data1 > destinations_.size()) return E_FAIL;
    destination = destinations_[g.Data1 - 1];
    handle = nextRequest_++;
    if (nextRequest_ == 0 || nextRequest_ == INVALID_HANDLE_VALUE) nextRequest_ = 1;
    requests_[handle] = Request{g.Data1 - 1, NowMs(), job};
  }
  std::optional<LinkSample> s;
  if (!destination.profile) s = sysfs_.ReadLink(destination.target);
  if (s && ClassifyLink(*s) == LinkPhase::Connected) {
    job->Finish(true);  // already up: nothing to run
  } else {
    commands_.Post([this, destination, job] { job->Finish(RunConnect(destination)); });
  }
  *phConnection = handle;
  return S_OK;
}

HRESULT LinuxServices::GetConnectionStatus(HANDLE hConnection, DWORD* pdwStatus) {
  Destination destination;
  Request request;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = requests_.find(hConnection);
    if (it == requests_.end()) return E_INVALIDARG;
    request = it->second;
    destination = destinations_[request.destination];
  }
  bool done = request.job->Done();
  bool ok = done && request.job->Ok();
  if (destination.profile) {
    // NetworkManager's own answer: "connection up" returns once activated.
    *pdwStatus = !done ? CONNMGR_STATUS_WAITINGCONNECTION
                       : ok ? CONNMGR_STATUS_CONNECTED : CONNMGR_STATUS_CONNECTIONFAILED;
    return S_OK;
  }
  std::optional<LinkSample> s = sysfs_.ReadLink(destination.target);
  if (s && ClassifyLink(*s) == LinkPhase::Connected) {
    *pdwStatus = CONNMGR_STATUS_CONNECTED;
  } else if (!s) {
    *pdwStatus = CONNMGR_STATUS_NOPATHTODESTINATION;  // the interface is gone
  } else if ((done && !ok) || NowMs() - request.startMs > options_.connectTimeoutMs) {
    *pdwStatus = CONNMGR_STATUS_CONNECTIONFAILED;
  } else {
    *pdwStatus = CONNMGR_STATUS_WAITINGCONNECTION;
  }
  return S_OK;
}

HRESULT LinuxServices::ReleaseConnection(HANDLE hConnection, LONG /*lCache*/) {
  // Giving a request back does not take the link down: other programs may
  // use it. Hanging up is RasHangUp's job.
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.erase(hConnection) == 1 ? S_OK : E_INVALIDARG;
}

bool LinuxServices::RunConnect(const Destination& destination) {
  std::vector<std::string> failures;
  if (destination.profile) {
    std::vector<std::string> args = {"connection", "up", "id", destination.target};
    CommandResult r = Run("nmcli", args, options_.connectTimeoutMs);
    if (r.Succeeded()) return true;
    failures.push_back(DescribeFailure("nmcli", args, r));
  } else {
    if (NetworkManagerRuns()) {
      std::vector<std::string> args = {"device", "connect", destination.target};
      CommandResult r = Run("nmcli", args, options_.connectTimeoutMs);
      if (r.Succeeded()) return true;
      failures.push_back(DescribeFailure("nmcli", args, r));
    }
    std::vector<std::string> args = {"link", "set", "dev", destination.target, "up"};
    CommandResult r = Run("ip", args, options_.commandTimeoutMs);
    if (r.Succeeded()) return true;
    failures.push_back(DescribeFailure("ip", args, r));
  }
  std::string message = "norvane: cannot connect " + destination.target + "\n";
  for (const std::string& f : failures) message += f + "\n";
  ReportFailure(message);
  return false;
}

}  // namespace ce::linuxnet
