// A kernel-side traffic quota on the watched link, for a host that holds
// a traffic limit with "Disconnect on exceed": an nftables table of the
// meter's own (inet norvane_<connection>) whose one quota, shared by the
// link's incoming and outgoing packets, drops the link's traffic once the
// allowance is spent, however fast the link is and however seldom the
// meter looks. Nothing else of the machine's ruleset is touched. Where the
// process may not change the ruleset (neither root nor CAP_NET_ADMIN, no
// nft) the quota is not armed and the host is told once why.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ce::net {

// What the host wants held after a look of the meter.
struct QuotaWish {
  std::string interface;     // the watched link, as the kernel names it
  bool wanted = false;       // false: no quota (Disconnect off, no traffic limit, a limit reached)
  uint64_t allowance = 0;    // bytes left, in and out together, as of the meter's last look
  // What the allowance was figured from besides the running session (the
  // limits and the periods' closed counts): while it stays the same the
  // armed quota is in step, counting the session's bytes itself; a change
  // (a new limit, a rollover, cleared counters) arms it afresh.
  std::vector<uint64_t> basis;
};

enum class QuotaOutcome {
  Unchanged,    // nothing to do: the quota in place (or its absence) is right
  Armed,        // a quota was put in place (or replaced)
  Removed,      // the table was removed
  Spent,        // the armed quota is spent: the kernel drops the link's traffic until the wish changes
  Unavailable,  // a quota is wanted but cannot be had here
};

struct QuotaReport {
  QuotaOutcome outcome = QuotaOutcome::Unchanged;
  std::string notice;  // to tell the user (once per cause); empty: nothing to tell
};

struct QuotaOptions {
  std::string table;  // the table's name (QuotaTableName)
  std::vector<std::string> toolDirs = {"/usr/sbin", "/sbin", "/usr/bin", "/bin"};  // where nft is looked for
  std::string sysfsRoot = "/sys";                 // the watched link's counters
  std::string procStatus = "/proc/self/status";   // the process's capabilities
  uint32_t commandTimeoutMs = 5000;
  // Called on a thread of the quota's own as soon as the kernel drops a
  // packet for a spent quota (where the kernel can tell: nfnetlink_log), so
  // the host can have the meter look at once; unset: nobody is told.
  std::function<void()> onSpent;
};

// The table of a connection: "norvane_" and the name, '_' written "__" and
// '-' written "_d", so that every connection name gives its own table and a
// name nft reads as an identifier.
std::string QuotaTableName(std::string_view connection);

class LinkQuota {
 public:
  explicit LinkQuota(QuotaOptions options);
  ~LinkQuota();  // removes the table when this run made or took it over
  LinkQuota(const LinkQuota&) = delete;
  LinkQuota& operator=(const LinkQuota&) = delete;

  // After each look of the meter: arms, replaces, keeps or removes the
  // quota as `wish` says. The first call always settles the table: a table
  // of the same name left by a killed run is replaced or removed. Runs nft
  // only when something changed or the quota may be spent.
  QuotaReport Keep(const QuotaWish& wish);
  // Removes the table (at stop); nothing when this run has not touched it.
  void Remove();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ce::net
