// The kernel-side traffic quota on the watched link: an nftables table of
// the meter's own, armed, kept and removed through the nft program (argument
// vectors only, see linux_quota_rules.h).
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "ce/net_quota.h"
#include "net/linux_quota_rules.h"
#include "net/linux_quota_watch.h"
#include "net/linux_spawn.h"
#include "net/linux_sysfs.h"

namespace ce::net {

using namespace ce::linuxnet;

struct LinkQuota::State {
  QuotaOptions options;
  SysfsReader sysfs;
  QuotaState quota;
  bool checked = false;      // availability found out
  std::string nft;           // its path; empty: unavailable
  std::string unavailable;   // why a quota cannot be had here
  bool toldUnavailable = false;
  bool touched = false;      // this run changed the table
  bool toldArmed = false;
  bool toldFailure = false;  // a failed arming is told once a run
  // The wish whose arming failed: not tried again until the wish changes.
  bool failed = false;
  std::string failedInterface;
  std::vector<uint64_t> failedBasis;
  std::string toldBadName;   // the interface name last refused
  CounterFiles counters;
  uint64_t lastBytes = 0;    // the link's in + out at the last reading
  QuotaSpentWatch watch;     // last: its thread ends before the rest goes

  explicit State(QuotaOptions o) : options(std::move(o)), sysfs(options.sysfsRoot) {}

  void FindOut() {
    if (checked) return;
    checked = true;
    std::ifstream status(options.procStatus);
    std::stringstream text;
    text << status.rdbuf();
    if (!HasNetAdminCapability("\n" + text.str())) {
      unavailable = "changing the kernel's ruleset needs root or CAP_NET_ADMIN";
      return;
    }
    nft = FindTool(options.toolDirs, "nft");
    if (nft.empty()) unavailable = "nft (Debian's nftables) is not installed";
    if (unavailable.empty() && options.onSpent) watch.Start(QuotaLogGroupFor(options.table.c_str()), options.onSpent);
  }

  CommandResult Nft(const std::vector<std::string>& args) const {
    return RunCommand(nft, args, options.commandTimeoutMs);
  }

  // The link's bytes since the quota was armed, brought up to date.
  void Count() {
    uint64_t rx = 0, tx = 0;
    if (!counters.IsOpen()) {
      // A link that appeared since: all its bytes are new.
      if (!sysfs.OpenCounters(quota.interface, &counters) || !counters.Read(&rx, &tx)) return;
      quota.seenBytes += rx + tx;
      lastBytes = rx + tx;
      return;
    }
    if (!counters.Read(&rx, &tx)) {
      counters.Close();  // gone: it keeps what was read
      return;
    }
    uint64_t now = rx + tx;
    quota.seenBytes += now >= lastBytes ? now - lastBytes : now;  // a reset counter starts again
    lastBytes = now;
  }

  QuotaReport Arm(const QuotaWish& wish) {
    QuotaReport report;
    if (failed && failedInterface == wish.interface && failedBasis == wish.basis) {
      report.outcome = QuotaOutcome::Unavailable;
      return report;
    }
    // Read before the quota counts, so no byte is counted twice.
    uint64_t rx = 0, tx = 0;
    counters.Close();
    bool open = sysfs.OpenCounters(wish.interface, &counters) && counters.Read(&rx, &tx);
    if (!open) counters.Close();
    CommandResult r = Nft(QuotaArmArguments(options.table, wish.interface, wish.allowance,
                                            watch.Running() ? watch.Group() : 0));
    quota.settled = true;
    if (!r.Succeeded()) {
      failed = true;
      failedInterface = wish.interface;
      failedBasis = wish.basis;
      quota.armed = false;
      report.outcome = QuotaOutcome::Unavailable;
      if (!toldFailure)
        report.notice = "the traffic limit acts at the meter's look, not in the kernel: " +
                        DescribeFailure(nft, {"(arming table inet " + options.table + ")"}, r);
      toldFailure = true;
      return report;
    }
    failed = false;
    touched = true;
    quota.armed = true;
    quota.interface = wish.interface;
    quota.bytes = wish.allowance;
    quota.basis = wish.basis;
    quota.seenBytes = 0;
    quota.spent = false;
    lastBytes = rx + tx;
    report.outcome = QuotaOutcome::Armed;
    if (!toldArmed) {
      toldArmed = true;
      report.notice = "the traffic limit is held in the kernel too: table inet " + options.table + " drops " +
                      wish.interface + "'s traffic after " + std::to_string(wish.allowance) + " more bytes";
    }
    return report;
  }

  bool RemoveTable() {
    CommandResult r = Nft(QuotaRemoveArguments(options.table));
    quota.settled = true;
    quota.armed = false;
    counters.Close();
    if (r.Succeeded()) touched = false;
    return r.Succeeded();
  }

  QuotaReport CheckSpent() {
    QuotaReport report;
    CommandResult r = Nft(QuotaListArguments(options.table));
    std::optional<uint64_t> used = r.Succeeded() ? ParseQuotaUsed(r.out) : std::nullopt;
    if (!used) {
      quota.armed = false;  // gone from under us (a flushed ruleset): armed again at the next look
      return report;
    }
    if (*used < quota.bytes) return report;
    quota.spent = true;
    report.outcome = QuotaOutcome::Spent;
    report.notice = "the traffic limit's kernel quota on " + quota.interface + " is spent: hanging up";
    return report;
  }
};

std::string QuotaTableName(std::string_view connection) {
  std::string name = "norvane_";
  for (char c : connection) {
    if (c == '_') name += "__";
    else if (c == '-') name += "_d";
    else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "_x%02x", static_cast<unsigned char>(c));
      name += hex;
    }
  }
  return name;
}

LinkQuota::LinkQuota(QuotaOptions options) : state_(std::make_unique<State>(std::move(options))) {}

LinkQuota::~LinkQuota() { Remove(); }

QuotaReport LinkQuota::Keep(const QuotaWish& wish) {
  State& s = *state_;
  QuotaReport report;
  s.FindOut();
  if (!s.unavailable.empty()) {
    if (wish.wanted && !s.toldUnavailable) {
      s.toldUnavailable = true;
      report.notice = "the traffic limit acts at the meter's look, not in the kernel: " + s.unavailable;
    }
    report.outcome = wish.wanted ? QuotaOutcome::Unavailable : QuotaOutcome::Unchanged;
    return report;
  }
  if (wish.wanted && !IsQuotaInterfaceName(wish.interface)) {
    if (s.quota.armed || !s.quota.settled) s.RemoveTable();
    if (s.toldBadName != wish.interface) {
      s.toldBadName = wish.interface;
      report.notice = "the traffic limit acts at the meter's look, not in the kernel: the interface name \"" +
                      wish.interface + "\" is not one nft is given";
    }
    report.outcome = QuotaOutcome::Unavailable;
    return report;
  }
  if (s.quota.armed) s.Count();
  switch (PlanQuota(s.quota, wish)) {
    case QuotaStep::Keep: return report;
    case QuotaStep::Remove:
      s.RemoveTable();
      report.outcome = QuotaOutcome::Removed;
      return report;
    case QuotaStep::Arm: return s.Arm(wish);
    case QuotaStep::CheckSpent: return s.CheckSpent();
  }
  return report;
}

void LinkQuota::Remove() {
  State& s = *state_;
  if (s.touched || s.quota.armed) s.RemoveTable();
}

}  // namespace ce::net
