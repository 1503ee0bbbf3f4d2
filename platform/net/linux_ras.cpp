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
  // Asked before the lock: the host's answer takes locks of its own (the
  // registry's), which are also held while a counter save calls in here.
  // Asked again only when the host says its answer may have changed. An
  // observer taking the item's last listing asks nothing and reads nothing.
  bool taken = false;
  if (TakingItemsLook()) {
    const uint64_t listings = itemListings_.load();
    taken = listings != 0 && listingsTaken_.exchange(listings) != listings;
  }
  bool ask = !taken && options_.connectTarget != nullptr;
  uint64_t changes = 0;
  if (ask && options_.connectTargetChanges) {
    changes = options_.connectTargetChanges();
    ask = changes == UINT64_MAX || targetAskedAt_.load() != changes;
  }
  std::u16string watched;
  if (ask) watched = options_.connectTarget();
  std::lock_guard<std::mutex> lock(mutex_);
  if (ask) {
    UpdateWatchedEntry(std::move(watched));
    if (options_.connectTargetChanges) targetAskedAt_.store(changes);
  }
  if (!taken) Refresh(NowMs());
  if (!Observing()) ++itemListings_;
  listed_.clear();
  // The watched link's ended periods stand in for it, oldest first; one
  // whose answers are all given is left out of this one listing (the
  // caller's session then closes) and forgotten.
  for (auto it = ended_.begin(); it != ended_.end();) {
    std::deque<Ended>& queue = it->second;
    if (!queue.empty() && queue.front().answersLeft == 0) {
      if (!Observing()) {
        RetireHandle(queue.front().handle);
        queue.pop_front();
      }
      skipped_.push_back(it->first);
    } else if (!queue.empty()) {
      listed_.push_back({queue.front().handle, queue.front().entry});
      skipped_.push_back(it->first);
    }
    it = queue.empty() ? ended_.erase(it) : std::next(it);
  }
  auto standsIn = [&](const std::string& name) {
    return std::find(skipped_.begin(), skipped_.end(), name) != skipped_.end();
  };
  size_t active = listed_.size();
  for (const auto& [name, link] : links_) {
    if (link.shown && ClassifyLink(link.sample) != LinkPhase::Down && !standsIn(name)) ++active;
  }
  // More links up than a list holds: the watched entry first, so it is
  // always among them.
  const bool crowded = active > kMostConnections;
  auto list = [&](const Link& link) {
    listed_.push_back({HandleFor(link.sample.name, link.sample.ifindex), link.entry});
  };
  auto listable = [&](const std::string& name, const Link& link) {
    return link.shown && ClassifyLink(link.sample) != LinkPhase::Down && !standsIn(name);
  };
  for (const auto& [name, link] : links_) {
    if (crowded && IsWatched(link.entry) && listable(name, link)) list(link);
  }
  for (const auto& [name, link] : links_) {
    if (listed_.size() >= kMostConnections) break;
    if (!listable(name, link) || (crowded && IsWatched(link.entry))) continue;
    list(link);
  }
  skipped_.clear();
  return ce::net::FillConnectionList(listed_, lprasconn, lpcb, lpcConnections);
}

void LinuxServices::UpdateWatchedEntry(std::u16string watched) {
  if (!options_.connectTarget || watched == watchedEntry_) return;
  watchedEntry_ = std::move(watched);
  // Periods of an entry no longer watched are nobody's to take in.
  for (auto& [name, queue] : ended_)
    for (const Ended& e : queue) RetireHandle(e.handle);
  ended_.clear();
}

std::optional<LinuxServices::Instance> LinuxServices::FindInstance(HRASCONN handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = instanceOf_.find(handle);
  if (it == instanceOf_.end()) return std::nullopt;
  return it->second;
}

DWORD LinuxServices::RasGetConnectStatus(HRASCONN hrasconn, RASCONNSTATUS* status) {
  std::lock_guard<std::mutex> lock(mutex_);
  LinkPhase phase = LinkPhase::Down;
  std::u16string_view deviceName;
  std::u16string gone;  // the name of a link that is gone (rare: may allocate)
  auto inst = instanceOf_.find(hrasconn);
  if (const Ended* ended = FindEnded(hrasconn)) {
    // An ended period is connected until its figures are taken in.
    phase = ended->answersLeft > 0 ? LinkPhase::Connected : LinkPhase::Down;
    deviceName = ended->entry;
  } else if (inst == instanceOf_.end()) {
    if (!Retired(hrasconn)) return ERROR_INVALID_HANDLE;
  } else {
    const std::string name = inst->second.name;  // short: kept in place
    const uint32_t ifindex = inst->second.ifindex;
    // Taking the item's look, the state is that of the listing just made.
    auto known = links_.find(name);
    const Link* link = !TakingItemsLook() ? Current(name, NowMs()) : known == links_.end() ? nullptr : &known->second;
    if (link != nullptr && link->sample.ifindex == ifindex) {
      phase = ClassifyLink(link->sample);
      deviceName = link->entry;  // a shown name of at most 15 bytes: whole
    } else if (Utf8ToUtf16(name, &gone)) {
      deviceName = gone;
    }
  }
  // A handle this service gave out whose link is down or gone is reported
  // as disconnected, not as unknown: the caller then closes its session
  // normally at its next look instead of dropping it.
  ce::net::FillConnectStatus(StateOf(phase), 0, u"lan", deviceName, status);
  return 0;
}

DWORD LinuxServices::RasGetLinkStatistics(HRASCONN hRasConn, DWORD dwSubEntry, RAS_STATS* stats) {
  if (dwSubEntry > 1) return kStatsRejected;  // one link per connection: 0 (all) or 1
  std::lock_guard<std::mutex> lock(mutex_);
  if (Ended* ended = FindEnded(hRasConn)) {
    AnswerEnded(ended, stats);
    return 0;
  }
  auto inst = instanceOf_.find(hRasConn);
  if (inst == instanceOf_.end()) return kStatsRejected;
  const Instance instance = inst->second;
  uint64_t now = NowMs();
  // An observer taking the item's last reading of this link answers from
  // it: the state and the totals as that reading left them.
  auto taken = tracked_.find(instance.name);
  if (taken != tracked_.end() && (!TakingItemsLook() || taken->second.itemReadings == 0 ||
                                  taken->second.readingsTaken == taken->second.itemReadings))
    taken = tracked_.end();
  if (taken != tracked_.end()) taken->second.readingsTaken = taken->second.itemReadings;
  auto known = links_.find(instance.name);
  // With notifications the state is that of this poll's listing; only the
  // counters are read again.
  const Link* link = taken != tracked_.end() ? (known == links_.end() ? nullptr : &known->second)
                                             : Current(instance.name, now);
  if (link == nullptr || link->sample.ifindex != instance.ifindex) return kStatsRejected;  // gone
  LinkPhase phase = ClassifyLink(link->sample);
  bool countersValid = link->countersReadable;  // rescanned: Current has counted them
  if (taken != tracked_.end()) {
    countersValid = taken->second.itemReadValid;
  } else if (UsesEvents()) {
    // The link's state is this poll's; its counters are read now.
    LinkSample sample = link->sample;
    auto t = tracked_.find(instance.name);
    if (t != tracked_.end() && t->second.files.IsOpen()) {
      sample.countersValid = t->second.files.Read(&sample.rxBytes, &sample.txBytes);
    } else if (t != tracked_.end()) {
      std::optional<LinkSample> fresh = sysfs_.ReadLink(instance.name);
      sample.countersValid = fresh && fresh->ifindex == instance.ifindex && fresh->countersValid;
      if (sample.countersValid) sample.rxBytes = fresh->rxBytes, sample.txBytes = fresh->txBytes;
    }
    countersValid = sample.countersValid;
    phase = Observe(sample, now);
  }
  if (!Observing()) {
    auto read = tracked_.find(instance.name);
    if (read != tracked_.end()) {
      ++read->second.itemReadings;
      read->second.itemReadValid = countersValid;
    }
  }
  // The count may have ended just now (by this reading or a notification):
  // its ended period answers.
  if (Ended* ended = FindEnded(hRasConn)) {
    AnswerEnded(ended, stats);
    return 0;
  }
  if (phase == LinkPhase::Down) return kStatsRejected;
  auto it = tracked_.find(instance.name);
  if (it == tracked_.end()) {  // on its way up, not counted yet: all zero
    ce::net::FillLinkStatistics({}, stats);
    return 0;
  }
  Tracked& t = it->second;
  if (Observing()) {
    FillFigures(t, now, stats);
    return countersValid ? 0 : static_cast<DWORD>(ERROR_READ_FAULT);
  }
  // The first answer starts the caller's session without its figures: what
  // the caller holds stays the count's start until the second.
  t.lastValid = t.baselineValid;
  t.lastRx = t.totals.rxTotal;
  t.lastTx = t.totals.txTotal;
  if (t.answers++ > 0 && t.baselineValid) {
    t.answered = true;
    t.heldMs = now;
    t.answeredReading = t.totals.last;
    t.answeredRx = t.totals.rxTotal;
    t.answeredTx = t.totals.txTotal;
  }
  FillFigures(t, now, stats);
  // Counters that could not be read are an error; the record still holds
  // the figures of the last good reading, so a caller that goes on with it
  // loses nothing.
  return countersValid ? 0 : static_cast<DWORD>(ERROR_READ_FAULT);
}

void LinuxServices::FillFigures(const Tracked& t, uint64_t now, RAS_STATS* stats) {
  // The record's 32-bit fields wrap as the phone's do; the totals are 64-bit.
  ce::net::LinkStats figures;
  figures.bytesSent = static_cast<DWORD>(t.totals.txTotal);
  figures.bytesReceived = static_cast<DWORD>(t.totals.rxTotal);
  figures.bps = static_cast<DWORD>(std::min<uint64_t>(t.speedBps, UINT32_MAX));
  figures.durationMs = static_cast<DWORD>(now - t.firstUpMs);
  ce::net::FillLinkStatistics(figures, stats);
}

void LinuxServices::AnswerEnded(Ended* e, RAS_STATS* stats) {
  ce::net::LinkStats figures;
  figures.bytesSent = static_cast<DWORD>(e->tx);
  figures.bytesReceived = static_cast<DWORD>(e->rx);
  figures.bps = static_cast<DWORD>(std::min<uint64_t>(e->speedBps, UINT32_MAX));
  figures.durationMs = static_cast<DWORD>(e->durationMs);
  ce::net::FillLinkStatistics(figures, stats);
  if (Observing()) return;
  e->presented = true;
  if (e->answersLeft == 0) return;
  // The last answer is the one whose figures the caller keeps.
  if (--e->answersLeft == 0) {
    e->heldReading.rx += e->rx - e->heldRx;
    e->heldReading.tx += e->tx - e->heldTx;
    e->heldRx = e->rx;
    e->heldTx = e->tx;
  }
}

DWORD LinuxServices::RasGetLinkTotals64(HRASCONN hRasConn, uint64_t* received, uint64_t* sent) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const Ended* ended = FindEnded(hRasConn)) {
    *received = ended->rx;
    *sent = ended->tx;
    return 0;
  }
  auto inst = instanceOf_.find(hRasConn);
  if (inst == instanceOf_.end()) return kStatsRejected;
  auto it = tracked_.find(inst->second.name);
  if (it == tracked_.end() || it->second.handle != hRasConn || !it->second.lastValid) return kStatsRejected;
  *received = it->second.lastRx;
  *sent = it->second.lastTx;
  return 0;
}

DWORD LinuxServices::RasHangUp(HRASCONN hrasconn) {
  std::optional<Instance> found = FindInstance(hrasconn);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (FindEnded(hrasconn) != nullptr) return 0;  // that period is over already
  }
  if (!found) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Retired(hrasconn) ? 0 : ERROR_INVALID_PORT_HANDLE;  // a forgotten instance is gone already
  }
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

bool LinuxServices::HangUpLink(const std::string& name) {
  if (!IsValidInterfaceName(name) || name.front() == '-') return false;
  commands_.Post([this, name] { RunHangUp(name); });
  return true;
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
