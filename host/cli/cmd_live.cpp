// norvane live [--interface IF] [--count N]: the watched link's rates in
// and out each second and the running session's cost, read-only (the
// kernel's counters, norvane-today's session file); SIGINT or SIGTERM (or
// the count) ends it with the summary of the watch.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "core/meter_state.h"
#include "host/cli/commands.h"
#include "host/cli/device_folder.h"
#include "host/cli/live_rate.h"
#include "host/figures/figures.h"
#include "host/figures/session_file.h"

namespace cli {
namespace {

struct LiveOptions {
  std::string interface, sysfs = "/sys";
  int count = 0;  // refreshes before it ends; 0: until a signal
};

uint64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

bool ReadCounter(const std::string& path, uint64_t* value) {
  std::ifstream in(path);
  unsigned long long v = 0;
  if (!(in >> v)) return false;
  *value = v;
  return true;
}

bool Sample(const std::string& statistics, LinkSample* s) {
  s->ms = NowMs();
  return ReadCounter(statistics + "/rx_bytes", &s->rx) && ReadCounter(statistics + "/tx_bytes", &s->tx);
}

// The running session's cost as norvane-today last saved it; -1 without one.
int64_t SessionCents(const ce::reader::FolderReader& folder) {
  figures::SessionFile s;
  return figures::ReadRunningSession(folder, &s) ? s.cents : -1;
}

int RunLive(const Globals& g, const LiveOptions& o) {
  std::string link = o.interface, currency, error;
  DeviceFolder device;
  if (!device.OpenReading(g.root, &error)) return Fail(error);
  {
    MeterStateRecord rec;  // this command's own, from the folder's files
    figures::Figures f;
    if (!figures::ReadFigures(device.api(), device.folder(), rec, &f, &error)) return Fail(error);
    if (link.empty()) link = f.interface;
    currency = f.currency;
  }
  if (link.empty() || link.find('/') != std::string::npos || link == "." || link == "..")
    return Fail(link.empty() ? "no watched interface: set one with norvane config set connect IF"
                             : "not an interface name: " + link);
  const std::string statistics = o.sysfs + "/class/net/" + link + "/statistics";
  LinkSample first, before, now;
  if (!Sample(statistics, &first)) return Fail("cannot read the counters of " + link + " (" + statistics + ")");
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  const bool terminal = isatty(STDOUT_FILENO);
  const int64_t cents0 = SessionCents(device.folder());
  int64_t cents = cents0;
  before = now = first;
  for (int shown = 0; o.count == 0 || shown < o.count; ++shown) {
    timespec second{1, 0};
    if (sigtimedwait(&stop, nullptr, &second) > 0) {  // Ctrl-C: the summary, up to this moment
      Sample(statistics, &now);
      break;
    }
    if (!Sample(statistics, &now)) {
      std::fprintf(stderr, "\nnorvane: %s is gone\n", link.c_str());
      break;
    }
    cents = SessionCents(device.folder());
    std::printf(terminal ? "\r%-72s" : "%s\n", LiveLine(before, now, cents, currency).c_str());
    std::fflush(stdout);
    before = now;
  }
  if (terminal) std::printf("\n");
  int64_t added = cents0 >= 0 && cents >= cents0 ? cents - cents0 : -1;
  std::printf("%s\n", LiveSummary(link, first, now, added, currency).c_str());
  return 0;
}

}  // namespace

void AddLiveCommand(CLI::App& app, const Globals& globals, Action* run) {
  auto o = std::make_shared<LiveOptions>();
  CLI::App* cmd = app.add_subcommand("live", "the link's rates in and out each second and the session's cost");
  cmd->add_option("--interface,-i", o->interface, "the interface (default: the watched one)")->type_name("IF");
  cmd->add_option("--count", o->count, "end after N refreshes (default: at Ctrl-C)")
      ->check(CLI::Range(1, 1000000000))
      ->type_name("N");
  cmd->add_option("--sysfs", o->sysfs, "where the kernel's sysfs is (default /sys; for tests)")->type_name("DIR");
  cmd->callback([=, &globals] { *run = [=, &globals] { return RunLive(globals, *o); }; });
}

}  // namespace cli
