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

void CopyName(const std::string& utf8, WCHAR* dest) {
  std::u16string wide;
  if (!Utf8ToUtf16(utf8, &wide)) wide.clear();
  CopyTruncated(wide, dest, RAS_MaxEntryName);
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
  std::vector<std::pair<HRASCONN, std::string>> active;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t now = NowMs();
    std::set<std::string> present;
    for (const LinkSample& s : samples) {
      present.insert(s.name);
      if (Observe(s, now) != LinkPhase::Down) active.emplace_back(HandleFor(s.name, s.ifindex), s.name);
    }
    for (auto it = tracked_.begin(); it != tracked_.end();) {
      it = present.count(it->first) ? std::next(it) : tracked_.erase(it);
    }
  }
  uint64_t needed = uint64_t{active.size()} * sizeof(RASCONN);
  *lpcConnections = static_cast<DWORD>(active.size());
  if (needed > *lpcb) {
    *lpcb = static_cast<DWORD>(needed);
    return ERROR_BUFFER_TOO_SMALL;
  }
  for (size_t i = 0; i < active.size(); ++i) {
    RASCONN& c = lprasconn[i];
    std::memset(&c, 0, sizeof c);
    c.dwSize = sizeof(RASCONN);
    c.hrasconn = active[i].first;
    CopyName(active[i].second, c.szEntryName);
  }
  *lpcb = static_cast<DWORD>(needed);
  return 0;
}

DWORD LinuxServices::RasGetConnectStatus(HRASCONN hrasconn, RASCONNSTATUS* status) {
  Instance instance;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = instanceOf_.find(hrasconn);
    if (it == instanceOf_.end()) return ERROR_INVALID_HANDLE;
    instance = it->second;
  }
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
  DWORD size = status->dwSize;
  std::memset(status, 0, sizeof *status);
  status->dwSize = size;
  status->rasconnstate = StateOf(phase);
  CopyTruncated(u"lan", status->szDeviceType, RAS_MaxDeviceType);
  std::u16string wide;
  if (Utf8ToUtf16(instance.name, &wide)) CopyTruncated(wide, status->szDeviceName, RAS_MaxDeviceName);
  return 0;
}

DWORD LinuxServices::RasGetLinkStatistics(HRASCONN hRasConn, DWORD dwSubEntry, RAS_STATS* stats) {
  if (dwSubEntry > 1) return kStatsRejected;  // one link per connection: 0 (all) or 1
  Instance instance;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = instanceOf_.find(hRasConn);
    if (it == instanceOf_.end()) return kStatsRejected;
    instance = it->second;
  }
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
  DWORD size = stats->dwSize;
  std::memset(stats, 0, sizeof *stats);
  stats->dwSize = size;
  auto it = tracked_.find(instance.name);
  if (it == tracked_.end()) return 0;  // on its way up, not counted yet: all zero
  const Tracked& t = it->second;
  // The record's 32-bit fields wrap as the phone's do; the totals are 64-bit.
  stats->dwBytesXmited = static_cast<DWORD>(t.totals.txTotal);
  stats->dwBytesRcved = static_cast<DWORD>(t.totals.rxTotal);
  stats->dwBps = static_cast<DWORD>(std::min<uint64_t>(t.speedBps, UINT32_MAX));
  stats->dwConnectDuration = static_cast<DWORD>(now - t.firstUpMs);
  // Counters that could not be read are an error; the record still holds
  // the figures of the last good reading, so a caller that goes on with it
  // loses nothing.
  return s->countersValid ? 0 : static_cast<DWORD>(ERROR_READ_FAULT);
}

DWORD LinuxServices::RasHangUp(HRASCONN hrasconn) {
  Instance instance;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = instanceOf_.find(hrasconn);
    if (it == instanceOf_.end()) return ERROR_INVALID_PORT_HANDLE;
    instance = it->second;
  }
  std::optional<LinkSample> s = sysfs_.ReadLink(instance.name);
  if (!s || s->ifindex != instance.ifindex) return 0;  // already gone
  if (instance.name.front() == '-') {
    // Never hand a tool a name that reads as an option.
    std::fprintf(stderr, "norvane: will not hang up interface \"%s\": the name begins with \"-\"\n",
                 instance.name.c_str());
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
  std::fputs(message.c_str(), stderr);
  return false;
}

DWORD LinuxServices::RasEnumEntries(RASENTRYNAME* lprasentryname, DWORD* lpcb, DWORD* lpcEntries) {
  std::vector<std::u16string> names;
  std::set<std::u16string> seen;
  auto add = [&](const std::string& utf8) {
    std::u16string wide;
    if (!Utf8ToUtf16(utf8, &wide) || wide.empty()) return;
    WCHAR cut[RAS_MaxEntryName + 1];
    CopyTruncated(wide, cut, RAS_MaxEntryName);
    std::u16string shown(cut);
    if (seen.insert(shown).second) names.push_back(shown);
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
  uint64_t needed = uint64_t{names.size()} * sizeof(RASENTRYNAME);
  *lpcEntries = static_cast<DWORD>(names.size());
  if (needed == 0) {  // an empty phonebook needs no room
    *lpcb = 0;
    return 0;
  }
  if (lprasentryname == nullptr || needed > *lpcb) {
    *lpcb = static_cast<DWORD>(needed);
    return ERROR_BUFFER_TOO_SMALL;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    RASENTRYNAME& e = lprasentryname[i];
    std::memset(&e, 0, sizeof e);
    e.dwSize = sizeof(RASENTRYNAME);
    CopyTruncated(names[i], e.szEntryName, RAS_MaxEntryName);
  }
  *lpcb = static_cast<DWORD>(needed);
  return 0;
}

}  // namespace ce::linuxnet
