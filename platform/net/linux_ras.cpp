// The remote access service on Linux: interfaces (and NetworkManager's
// profiles) as phonebook entries, interfaces that are up as connections,
// the kernel's counters as link statistics, and hanging up by taking the
// interface down.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "net/linux_services.h"
#include "net/linux_tools.h"
#include "net/records.h"

namespace ce::linuxnet {

namespace {

constexpr DWORD kStatsRejected = static_cast<DWORD>(E_INVALIDARG);
constexpr uint32_t kListTimeoutMs = 2000;

RASCONNSTATE StateOf(LinkPhase phase) {
  switch (phase) {
    case LinkPhase::Connected: return RASCS_Connected;
    case LinkPhase::WaitCarrier: return RASCS_ConnectDevice;
    case LinkPhase::Dormant: return RASCS_Authenticate;
    case LinkPhase::Down: break;
  }
  return RASCS_Disconnected;
}

// A failure that more privilege would cure, judged by the tool's own words.
bool LooksLikeMissingPrivilege(const CommandResult& r) {
  static const char* const kWords[] = {"Operation not permitted", "Permission denied",
                                       "Not authorized", "not authorized", "Insufficient privileges",
                                       "Access denied"};
  for (const char* w : kWords)
    if (r.err.find(w) != std::string::npos || r.out.find(w) != std::string::npos) return true;
  return false;
}

}  // namespace

DWORD LinuxServices::RasEnumConnections(RASCONN* lprasconn, DWORD* lpcb, DWORD* lpcConnections) {
  std::vector<LinkSample> samples;
  for (const std::string& name : sysfs_.ListInterfaces()) {
    std::optional<LinkSample> s = sysfs_.ReadLink(name);
    if (s && Shown(*s)) samples.push_back(std::move(*s));
  }
  std::vector<ce::net::ActiveConnection> active;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t now = NowMs();
    std::set<std::string> present;
    for (const LinkSample& s : samples) {
      present.insert(s.name);
      if (Observe(s, now) != LinkPhase::Down) active.push_back({HandleFor(s.name, s.ifindex), AsEntryName(s.name)});
    }
    for (auto it = tracked_.begin(); it != tracked_.end();) {
      it = present.count(it->first) ? std::next(it) : tracked_.erase(it);
    }
  }
  return ce::net::FillConnections(active, lprasconn, lpcb, lpcConnections);
}

std::optional<LinuxServices::Instance> LinuxServices::FindInstance(HRASCONN handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = instanceOf_.find(handle);
  if (it == instanceOf_.end()) return std::nullopt;
  return it->second;
}

DWORD LinuxServices::RasGetConnectStatus(HRASCONN hrasconn, RASCONNSTATUS* status) {
  std::optional<Instance> found = FindInstance(hrasconn);
  if (!found) return ERROR_INVALID_HANDLE;
  const Instance& instance = *found;
  std::optional<LinkSample> s = sysfs_.ReadLink(instance.name);
  LinkPhase phase = LinkPhase::Down;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (s && s->ifindex == instance.ifindex) {
      phase = Observe(*s, NowMs());
    } else if (!s) {
      tracked_.erase(instance.name);
    }
  }
  // A handle this service gave out whose link is down or gone is reported
  // as disconnected, not as unknown: the caller then closes its session
  // normally at its next look instead of dropping it.
  std::u16string deviceName;
  if (!Utf8ToUtf16(instance.name, &deviceName)) deviceName.clear();
  ce::net::FillConnectStatus(StateOf(phase), 0, u"lan", deviceName, status);
  return 0;
}

DWORD LinuxServices::RasGetLinkStatistics(HRASCONN hRasConn, DWORD dwSubEntry, RAS_STATS* stats) {
  if (dwSubEntry > 1) return kStatsRejected;  // one link per connection: 0 (all) or 1
  std::optional<Instance> found = FindInstance(hRasConn);
  if (!found) return kStatsRejected;
  const Instance& instance = *found;
  std::optional<LinkSample> s = sysfs_.ReadLink(instance.name);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!s) {  // the interface vanished
    tracked_.erase(instance.name);
    return kStatsRejected;
  }
  if (s->ifindex != instance.ifindex) return kStatsRejected;  // this instance vanished
  uint64_t now = NowMs();
  LinkPhase phase = Observe(*s, now);
  if (phase == LinkPhase::Down) return kStatsRejected;
  auto it = tracked_.find(instance.name);
  if (it == tracked_.end()) {  // on its way up, not counted yet: all zero
    ce::net::FillLinkStatistics({}, stats);
    return 0;
  }
  const Tracked& t = it->second;
  // The record's 32-bit fields wrap as the phone's do; the totals are 64-bit.
  ce::net::LinkStats figures;
  figures.bytesSent = static_cast<DWORD>(t.totals.txTotal);
  figures.bytesReceived = static_cast<DWORD>(t.totals.rxTotal);
  figures.bps = static_cast<DWORD>(std::min<uint64_t>(t.speedBps, UINT32_MAX));
  figures.durationMs = static_cast<DWORD>(now - t.firstUpMs);
  ce::net::FillLinkStatistics(figures, stats);
  // Counters that could not be read are an error; the record still holds
  // the figures of the last good reading, so a caller that goes on with it
  // loses nothing.
  return s->countersValid ? 0 : static_cast<DWORD>(ERROR_READ_FAULT);
}

DWORD LinuxServices::RasHangUp(HRASCONN hrasconn) {
  std::optional<Instance> found = FindInstance(hrasconn);
  if (!found) return ERROR_INVALID_PORT_HANDLE;
  const Instance& instance = *found;
  std::optional<LinkSample> s = sysfs_.ReadLink(instance.name);
  if (!s || s->ifindex != instance.ifindex) return 0;  // already gone
  if (instance.name.front() == '-') {
    // Never hand a tool a name that reads as an option.
    ReportFailure("norvane: will not hang up interface \"" + instance.name + "\": the name begins with \"-\"\n");
    return ERROR_INVALID_PARAMETER;
  }
  auto outcome = std::make_shared<JobOutcome>();
  commands_.Post([this, name = instance.name, outcome] {
    outcome->Finish(RunHangUp(name));
  });
  // Most hang-ups finish at once; a slow one goes on in the background and
  // reports a failure on standard error itself.
  if (!outcome->WaitFor(options_.hangUpWaitMs)) return 0;
  return outcome->Ok() ? 0 : kErrorGenFailure;
}

bool LinuxServices::RunHangUp(const std::string& name) {
  std::vector<std::string> failures;
  bool privilege = false;
  if (NetworkManagerRuns()) {
    std::vector<std::string> args = {"device", "disconnect", name};
    CommandResult r = Run("nmcli", args, options_.commandTimeoutMs);
    if (r.Succeeded()) return true;
    privilege = privilege || LooksLikeMissingPrivilege(r);
    failures.push_back(DescribeFailure("nmcli", args, r));
  }
  // Interfaces NetworkManager does not manage (or no NetworkManager).
  std::vector<std::string> args = {"link", "set", "dev", name, "down"};
  CommandResult r = Run("ip", args, options_.commandTimeoutMs);
  if (r.Succeeded()) return true;
  privilege = privilege || LooksLikeMissingPrivilege(r);
  failures.push_back(DescribeFailure("ip", args, r));
  std::string message = "norvane: cannot hang up " + name + "\n";
  for (const std::string& f : failures) message += f + "\n";
  if (privilege)
    message += "norvane: taking an interface down needs the CAP_NET_ADMIN privilege "
               "(or NetworkManager's permission)\n";
  ReportFailure(message);
  return false;
}

DWORD LinuxServices::RasEnumEntries(RASENTRYNAME* lprasentryname, DWORD* lpcb, DWORD* lpcEntries) {
  std::vector<std::u16string> names;
  std::set<std::u16string> seen;
  auto add = [&](const std::string& utf8) {
    std::u16string shown = AsEntryName(utf8);
    if (!shown.empty() && seen.insert(shown).second) names.push_back(shown);
  };
  for (const std::string& name : sysfs_.ListInterfaces()) {
    std::optional<LinkSample> s = sysfs_.ReadLink(name);
    if (s && Shown(*s)) add(name);
  }
  if (NetworkManagerRuns()) {
    CommandResult r = Run("nmcli", {"-t", "-f", "NAME", "connection", "show"}, kListTimeoutMs);
    if (r.Succeeded()) {
      for (const std::string& profile : ParseNmcliNames(r.out)) add(profile);
    }
  }
  // An empty phonebook answers as the scripted one does: one record's room,
  // then 0 entries, so the Settings dialog lists nothing and shows no error.
  return ce::net::FillEntries(names, lprasentryname, lpcb, lpcEntries);
}

}  // namespace ce::linuxnet
