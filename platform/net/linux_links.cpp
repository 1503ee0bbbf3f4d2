// The Linux backend's view of the links: learnt from the kernel's link
// notifications with a rare rescan, or (fixture roots) rescanned at every
// look; instances that are gone are forgotten with their handles.
#include <algorithm>

#include "net/linux_services.h"
#include "net/linux_tools.h"

namespace ce::linuxnet {

namespace {

// With notifications, the whole tree is read again this often all the same,
// for what a notification cannot say (a link's speed changing).
constexpr uint64_t kRescanMs = 120'000;

}  // namespace

void LinuxServices::Refresh(uint64_t now) {
  if (!UsesEvents()) {
    Rescan(now);
    return;
  }
  ExpireEnded(now);
  // The watch thread takes in each notification as it comes (within a
  // moment of the change, long before the next look is due), so a look
  // reads nothing of its own; without that thread, this drains them.
  LinkWatch::Drain drain = LinkWatch::Drain::Quiet;
  if (!watchThread_.joinable()) drain = watch_->DrainEvents([&](const LinkEvent& e) { OnEvent(e, now); });
  if (drain == LinkWatch::Drain::Lost || !scanned_ || now - lastScanMs_ >= kRescanMs) {
    changed_.clear();
    Rescan(now);
    return;
  }
  for (const std::string& name : changed_) LookAgain(name, now);
  changed_.clear();
}

void LinuxServices::Rescan(uint64_t now) {
  if (!UsesEvents()) ExpireEnded(now);
  scanned_ = true;
  lastScanMs_ = now;
  for (auto& [name, link] : links_) link.present = false;
  sysfs_.ListInterfaces(&scanNames_);
  for (const std::string& name : scanNames_) {
    std::optional<LinkSample> s = sysfs_.ReadLink(name);
    if (s) Look(*s, now);
  }
  for (auto it = links_.begin(); it != links_.end();) {
    auto next = std::next(it);
    if (!it->second.present) Forget(it->first, now);
    it = next;
  }
}

void LinuxServices::LookAgain(const std::string& name, uint64_t now) {
  std::optional<LinkSample> s = sysfs_.ReadLink(name);
  if (s) {
    Look(*s, now);
  } else {
    Forget(name, now);
  }
}

void LinuxServices::Look(const LinkSample& s, uint64_t now) {
  auto it = links_.find(s.name);
  if (it != links_.end() && it->second.sample.ifindex != s.ifindex) {
    // Re-created under the same name: the old instance is gone.
    Retire(s.name, it->second.sample.ifindex);
    it->second.upCountersValid = false;
  }
  if (it == links_.end()) {
    it = links_.emplace(s.name, Link{}).first;
    it->second.entry = AsEntryName(s.name);
  }
  Link& link = it->second;
  link.sample = s;
  link.shown = Shown(s);
  link.present = true;
  link.countersReadable = s.countersValid;
  LinkPhase phase = Observe(s, now);
  // The first look of a stretch not counted holds the counters from before
  // the link came up (the kernel reports "up" a while after traffic can
  // flow, so later looks may already hold some); counters that fell since
  // (a driver reset) replace them.
  bool fallen = link.upCountersValid && (s.rxBytes < link.upCounters.rx || s.txBytes < link.upCounters.tx);
  if (phase != LinkPhase::Connected && s.countersValid && (!link.upCountersValid || fallen)) {
    link.upCounters = {s.ifindex, s.rxBytes, s.txBytes, now};
    link.upCountersValid = true;
  }
  link.sample.countersValid = false;  // the view keeps the state, not the counters
}

void LinuxServices::OnEvent(const LinkEvent& e, uint64_t now) {
  auto byIndex = std::find_if(links_.begin(), links_.end(),
                              [&](const auto& entry) { return entry.second.sample.ifindex == e.ifindex; });
  if (e.removed || (byIndex != links_.end() && byIndex->first != e.name)) {
    // Gone, or renamed: the name it had is forgotten, its count ending with
    // the counters the message carried.
    if (byIndex != links_.end()) {
      auto t = tracked_.find(byIndex->first);
      if (t != tracked_.end() && e.countersValid && t->second.baselineValid && t->second.ifindex == e.ifindex)
        AdvanceLinkTotals(&t->second.totals, {e.ifindex, e.rxBytes, e.txBytes, now});
      Forget(byIndex->first, now);
    }
    if (e.removed) return;
  }
  if (!IsValidInterfaceName(e.name)) return;
  std::string name(e.name);
  if (std::find(changed_.begin(), changed_.end(), name) == changed_.end()) changed_.push_back(name);
  auto it = links_.find(name);
  if (it == links_.end()) {
    it = links_.emplace(name, Link{}).first;
    it->second.entry = AsEntryName(name);
    it->second.sample.name = name;
    it->second.sample.ifindex = e.ifindex;
  }
  Link& link = it->second;
  if (link.sample.ifindex != e.ifindex) return;  // Look sorts out a new instance
  if (tracked_.count(name) == 0 && e.countersValid && !link.upCountersValid) {
    // Not counted yet: the first notification of the stretch holds the
    // counters from before the link came up (the messages carry the
    // counters of the moment they are sent).
    link.upCounters = {e.ifindex, e.rxBytes, e.txBytes, 0};
    link.upCountersValid = true;
  }
  // The watched link's count starts and ends at the moment the kernel tells.
  if (!IsWatched(link.entry)) return;
  LinkSample s = SampleOf(e);
  if (ClassifyLink(s) == LinkPhase::Down) {
    link.upMs = 0;
  } else if (tracked_.count(name) == 0 && link.upMs == 0) {
    link.upMs = now;  // the kernel tells "running" up to a second later
  }
  s.speedMbps = link.sample.speedMbps;
  link.sample.flags = s.flags;
  link.sample.operstate = s.operstate;
  link.sample.carrier = s.carrier;
  bool counted = tracked_.count(name) != 0;
  Observe(s, now);
  if (!counted && tracked_.count(name) != 0) watchedCameUp_ = true;
}

void LinuxServices::Forget(std::string name, uint64_t now) {
  // `name` is a copy: callers pass the key of the entry erased here.
  auto t = tracked_.find(name);
  if (t != tracked_.end()) EndCount(t, now);  // a deleted link keeps its last read
  auto it = links_.find(name);
  if (it != links_.end()) {
    Retire(name, it->second.sample.ifindex);
    links_.erase(it);
  }
}

void LinuxServices::Retire(const std::string& name, uint32_t ifindex) {
  auto it = handleOf_.find(std::make_pair(name, ifindex));
  if (it == handleOf_.end()) return;
  HRASCONN handle = it->second;
  handleOf_.erase(it);
  instanceOf_.erase(handle);
  RetireHandle(handle);
}

void LinuxServices::RetireHandle(HRASCONN handle) {
  retired_[retiredNext_] = handle;
  retiredNext_ = (retiredNext_ + 1) % retired_.size();
}

bool LinuxServices::Retired(HRASCONN handle) const {
  return handle != 0 && std::find(retired_.begin(), retired_.end(), handle) != retired_.end();
}

const LinuxServices::Link* LinuxServices::Current(const std::string& name, uint64_t now) {
  if (UsesEvents()) {
    if (!scanned_) Refresh(now);
  } else {
    LookAgain(name, now);
  }
  auto it = links_.find(name);
  return it == links_.end() ? nullptr : &it->second;
}

size_t LinuxServices::RememberedInstances() {
  std::lock_guard<std::mutex> lock(mutex_);
  return handleOf_.size() + instanceOf_.size() + links_.size() + tracked_.size();
}

}  // namespace ce::linuxnet
