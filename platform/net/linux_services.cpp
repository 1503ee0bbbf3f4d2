// The Linux backend's shared parts: construction, the clock, handles, the
// tracking of links seen connected, and running tools.
#include "net/linux_services.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <time.h>

#include "net/linux_baseline.h"
#include "net/linux_tools.h"

namespace ce::linuxnet {

namespace {

// How long an answer about NetworkManager running is believed.
constexpr uint64_t kNetworkManagerCheckMs = 30'000;
// A time limit for quick questions to a tool.
constexpr uint32_t kQueryTimeoutMs = 2000;
// An ended period not taken in by then is dropped (the slowest poll of a
// caller is a minute apart).
constexpr uint64_t kEndedKeepMs = 300'000;

// Whole milliseconds since an unspecified start: 12 s and 345,678,901 ns give 12,345.
// CLOCK_MONOTONIC is not set back when the wall clock is changed, which matters because callers
// subtract readings as unsigned numbers.
uint64_t SystemMonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace

LinuxServices::LinuxServices(const ce::net::LinuxOptions& options)
    : options_(options), sysfs_(options.sysfsRoot) {
  // Notifications speak of the machine's own links: only with the real tree.
  if (options_.linkEvents && options_.sysfsRoot == "/sys") {
    watch_ = std::make_unique<LinkWatch>();
    if (!watch_->Available()) watch_.reset();
  }
  if (options_.connectTarget) UpdateWatchedEntry(options_.connectTarget());
  if (watch_) {
    stopWatchFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopWatchFd_ >= 0) watchThread_ = std::thread([this] { WatchLoop(); });
  }
  if (!options_.baselineFile.empty()) bootId_ = ReadBootId(options_.bootIdPath);
}

LinuxServices::~LinuxServices() {
  if (watchThread_.joinable()) {
    uint64_t one = 1;
    ssize_t n = write(stopWatchFd_, &one, sizeof one);
    (void)n;  // an eventfd write of 1 cannot fail short of overflow
    watchThread_.join();
  }
  if (stopWatchFd_ >= 0) close(stopWatchFd_);
  if (baselineFd_ >= 0) close(baselineFd_);
}

void LinuxServices::WatchLoop() {
  for (;;) {
    pollfd fds[2] = {{watch_->Fd(), POLLIN, 0}, {stopWatchFd_, POLLIN, 0}};
    int n = poll(fds, 2, -1);
    if (n < 0) continue;  // EINTR
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    bool cameUp = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      uint64_t now = NowMs();
      LinkWatch::Drain drain = watch_->DrainEvents([&](const LinkEvent& e) { OnEvent(e, now); });
      if (drain == LinkWatch::Drain::Lost) scanned_ = false;  // the next look rescans
      cameUp = watchedCameUp_;
      watchedCameUp_ = false;
    }
    if (cameUp && options_.onWatchedUp) options_.onWatchedUp();
  }
}

int& ObserverDepth() {
  thread_local int depth = 0;
  return depth;
}

bool& ObserverTakesItemsLook() {
  thread_local bool takes = false;
  return takes;
}

// A clock given in the options replaces the system's for link counting and for the age of the
// NetworkManager answer. It must not run backwards: the unsigned difference would turn huge.
uint64_t LinuxServices::NowMs() const {
  return options_.clockMs ? options_.clockMs() : SystemMonotonicMs();
}

bool LinuxServices::Shown(const LinkSample& sample) const {
  if (!options_.includeLoopback && (sample.flags & kIffLoopback) != 0) return false;
  // An ASCII name is UTF-8 as it stands (and converting it would allocate).
  bool ascii = true;
  for (char c : sample.name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return true;
  // A name with bytes of 0x80 and above is shown only if it converts; the converted text itself is
  // thrown away here.
  std::u16string wide;
  return Utf8ToUtf16(sample.name, &wide);
}

// The key is name and ifindex together, so an interface re-created under its old name gets a new
// handle. Both maps are filled as a pair: handleOf_ finds the handle, instanceOf_ leads back from
// it.
HRASCONN LinuxServices::HandleFor(const std::string& name, uint32_t ifindex) {
  auto key = std::make_pair(name, ifindex);
  auto it = handleOf_.find(key);
  if (it != handleOf_.end()) return it->second;
  HRASCONN handle = nextHandle_++;
  // After a wrap the counter skips 0 and INVALID_HANDLE_VALUE, so neither is given out as a
  // connection.
  if (nextHandle_ == 0 || nextHandle_ == INVALID_HANDLE_VALUE) nextHandle_ = 1;
  handleOf_.emplace(key, handle);
  instanceOf_[handle] = Instance{name, ifindex};
  return handle;
}

LinkPhase LinuxServices::Observe(const LinkSample& s, uint64_t now) {
  LinkPhase phase = ClassifyLink(s);
  auto it = tracked_.find(s.name);
  if (phase == LinkPhase::Down) {
    if (it == tracked_.end()) return phase;
    // A link that is down still has its counters: the count ends with them.
    if (s.countersValid && it->second.baselineValid && s.ifindex == it->second.ifindex)
      AdvanceLinkTotals(&it->second.totals, {s.ifindex, s.rxBytes, s.txBytes, now});
    EndCount(it, now);
    return phase;
  }
  bool started = false;
  if (it == tracked_.end()) {
    started = true;
    // A link that is only on its way up is not counted yet.
    if (phase != LinkPhase::Connected) return phase;
    it = tracked_.emplace(s.name, Tracked{}).first;
    it->second.handle = HandleFor(s.name, s.ifindex);
    it->second.ifindex = s.ifindex;
    it->second.firstUpMs = now;
    auto link = links_.find(s.name);
    const bool toldUp = link != links_.end() && link->second.upMs != 0 && link->second.upMs <= now;
    if (toldUp) it->second.firstUpMs = link->second.upMs;
    if (link != links_.end()) link->second.upMs = 0;
    uint64_t held = StartCount(&it->second, link == links_.end() ? nullptr : &link->second, s);
    // A count restored on a link that stayed up goes on with its time too:
    // from the moment its save held the session's time up to.
    if (!toldUp && held != 0 && held <= now) it->second.firstUpMs = held;
    it->second.heldMs = it->second.firstUpMs;
  }
  Tracked& t = it->second;
  if (s.ifindex != t.ifindex) {  // re-created under the same name
    t.ifindex = s.ifindex;
    t.handle = HandleFor(s.name, s.ifindex);
    if (t.files.IsOpen()) sysfs_.OpenCounters(s.name, &t.files);
  }
  uint64_t mbps = s.speedMbps;
  if (mbps != 0 || !UsesEvents()) t.speedBps = mbps > UINT64_MAX / 1'000'000 ? UINT64_MAX : mbps * 1'000'000;
  if (!s.countersValid) return phase;
  CounterReading reading{s.ifindex, s.rxBytes, s.txBytes, now};
  if (!t.baselineValid) {
    t.totals.last = reading;
    t.baselineValid = true;
    t.startReading = reading;
    t.answeredReading = reading;
    t.answered = true;
  } else {
    // A new ifindex restarts the baseline inside AdvanceLinkTotals.
    AdvanceLinkTotals(&t.totals, reading);
  }
  if (started && IsWatched(EntryOf(s.name))) RewriteCurrentGeneration();
  return phase;
}

uint64_t LinuxServices::StartCount(Tracked* t, Link* link, const LinkSample& s) {
  // Only the watched link's counters are held open: the files a host keeps
  // do not grow with the machine's interfaces.
  if (UsesEvents() && IsWatched(EntryOf(s.name))) sysfs_.OpenCounters(s.name, &t->files);
  auto restored = restored_.find(s.name);
  uint64_t held = 0;
  auto notFallen = [&](const CounterReading& r) {
    return s.countersValid && r.ifindex == s.ifindex && r.rx <= s.rxBytes && r.tx <= s.txBytes;
  };
  if (restored != restored_.end()) {
    // The saved baseline of this very instance, on this boot: counting goes
    // on from where the last save stood.
    const Restored& r = restored->second;
    if (notFallen(r.reading)) {
      t->totals.last = {s.ifindex, r.reading.rx, r.reading.tx, 0};  // saved on this boot: since then
      t->totals.rxTotal = r.rxCarry;
      t->totals.txTotal = r.txCarry;
      t->baselineValid = true;
      held = r.heldMs;
    }
    restored_.erase(restored);
  } else if (link != nullptr && link->upCountersValid && notFallen(link->upCounters)) {
    // The counters as they stood before the link came up.
    t->totals.last = link->upCounters;
    t->baselineValid = true;
  }
  if (link != nullptr) link->upCountersValid = false;
  // Until the caller holds figures of this count, it holds its start.
  t->startReading = t->totals.last;
  t->startRx = t->totals.rxTotal;
  t->startTx = t->totals.txTotal;
  t->answered = t->baselineValid;
  t->answeredReading = t->startReading;
  t->answeredRx = t->startRx;
  t->answeredTx = t->startTx;
  return held;
}

std::u16string LinuxServices::EntryOf(const std::string& name) const {
  auto link = links_.find(name);
  return link != links_.end() ? link->second.entry : AsEntryName(name);
}

void LinuxServices::EndCount(std::map<std::string, Tracked>::iterator it, uint64_t now) {
  const std::string name = it->first;
  Tracked& t = it->second;
  std::u16string entry = EntryOf(name);
  if (IsWatched(entry) && t.baselineValid) {
    std::deque<Ended>& queue = ended_[name];
    uint64_t duration = now > t.firstUpMs ? now - t.firstUpMs : 0;
    if (!queue.empty() && !queue.back().presented) {
      // No answer since that one ended: this period is added to it.
      Ended& e = queue.back();
      e.rx += t.totals.rxTotal - t.startRx;
      e.tx += t.totals.txTotal - t.startTx;
      e.durationMs += duration;
      e.endedMs = now;
    } else {
      Ended e;
      e.handle = t.handle;
      e.name = name;
      e.entry = entry;
      e.rx = t.totals.rxTotal;
      e.tx = t.totals.txTotal;
      e.durationMs = duration;
      e.speedBps = t.speedBps;
      e.endedMs = now;
      // A session taken up while the link was up needs the final figures
      // once; one never seen needs its start and then its figures.
      e.answersLeft = t.answers > 0 ? 1 : 2;
      e.heldReading = t.answeredReading;
      e.heldRx = t.answeredRx;
      e.heldTx = t.answeredTx;
      queue.push_back(std::move(e));
    }
    // The next period of this link is another connection, with a handle of
    // its own.
    auto key = handleOf_.find(std::make_pair(name, t.ifindex));
    if (key != handleOf_.end() && key->second == t.handle) {
      handleOf_.erase(key);
      instanceOf_.erase(t.handle);
    }
  }
  tracked_.erase(it);
}

LinuxServices::Ended* LinuxServices::FindEnded(HRASCONN handle) {
  for (auto& [name, queue] : ended_)
    for (Ended& e : queue)
      if (e.handle == handle) return &e;
  return nullptr;
}

void LinuxServices::ExpireEnded(uint64_t now) {
  for (auto it = ended_.begin(); it != ended_.end();) {
    std::deque<Ended>& queue = it->second;
    while (!queue.empty() && now - queue.front().endedMs > kEndedKeepMs) queue.pop_front();
    it = queue.empty() ? ended_.erase(it) : std::next(it);
  }
}

CommandResult LinuxServices::Run(std::string_view tool, const std::vector<std::string>& args,
                                 uint32_t timeoutMs) const {
  // The folders are searched at each run, so a tool installed or removed meanwhile is noticed.
  std::string path = FindTool(options_.toolDirs, tool);
  if (path.empty()) {
    CommandResult missing;
    missing.failure = std::string(tool) + " not found";
    return missing;
  }
  return RunCommand(path, args, timeoutMs);
}

bool LinuxServices::NetworkManagerRuns() {
  if (!options_.useNetworkManager) return false;
  // Held through the nmcli run as well, so callers arriving together wait for one check and share
  // its answer.
  std::lock_guard<std::mutex> lock(nmMutex_);
  uint64_t now = NowMs();
  // An answer taken at 100,000 ms is used up to 129,999 ms and asked for again at 130,000.
  if (nmRuns_.has_value() && now - nmCheckedMs_ < kNetworkManagerCheckMs) return *nmRuns_;
  bool runs = false;
  if (!FindTool(options_.toolDirs, "nmcli").empty()) {
    CommandResult r = Run("nmcli", {"-t", "-f", "RUNNING", "general"}, kQueryTimeoutMs);
    runs = r.Succeeded() && ParseNmcliRunning(r.out);
  }
  // A missing nmcli or a failed run is remembered as "no" for the same time, so it is not retried
  // at each call.
  nmRuns_ = runs;
  nmCheckedMs_ = now;
  return runs;
}

}  // namespace ce::linuxnet

namespace ce::net {

// The result is not installed; InstallLinuxServices and InstallNewLinuxServices do that.
std::shared_ptr<Services> CreateLinuxServices(const LinuxOptions& options) {
  return std::make_shared<ce::linuxnet::LinuxServices>(options);
}

void InstallLinuxServices(const LinuxOptions& options) { Install(CreateLinuxServices(options)); }

// The caller gets a share of the installed backend, which the functions below take as their
// argument.
std::shared_ptr<Services> InstallNewLinuxServices(const LinuxOptions& options) {
  std::shared_ptr<Services> backend = CreateLinuxServices(options);
  Install(backend);
  return backend;
}

bool SaveLinuxBaseline(const std::shared_ptr<Services>& backend, const std::string& saveTag) {
  // A null pointer or a backend of another kind makes the cast null, and the answer is then false.
  auto* backendLinux = dynamic_cast<ce::linuxnet::LinuxServices*>(backend.get());
  return backendLinux != nullptr && backendLinux->SaveBaseline(saveTag);
}

bool RestoreLinuxBaseline(const std::shared_ptr<Services>& backend, const std::string& currentTag) {
  auto* backendLinux = dynamic_cast<ce::linuxnet::LinuxServices*>(backend.get());
  return backendLinux != nullptr && backendLinux->RestoreBaseline(currentTag);
}

bool HangUpLinuxLink(const std::shared_ptr<Services>& backend, const std::string& name) {
  auto* backendLinux = dynamic_cast<ce::linuxnet::LinuxServices*>(backend.get());
  return backendLinux != nullptr && backendLinux->HangUpLink(name);
}

void BeginLinuxObserving(bool itemsLook) {
  ++ce::linuxnet::ObserverDepth();
  ce::linuxnet::ObserverTakesItemsLook() = itemsLook;
}
void EndLinuxObserving(bool outerItemsLook) {
  --ce::linuxnet::ObserverDepth();
  ce::linuxnet::ObserverTakesItemsLook() = outerItemsLook;
}
bool LinuxObservingTakesItemsLook() { return ce::linuxnet::ObserverTakesItemsLook(); }

size_t RememberedLinuxInstances(const std::shared_ptr<Services>& backend) {
  auto* backendLinux = dynamic_cast<ce::linuxnet::LinuxServices*>(backend.get());
  return backendLinux == nullptr ? 0 : backendLinux->RememberedInstances();
}

}  // namespace ce::net
