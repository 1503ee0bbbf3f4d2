// The pure parts of the kernel-side traffic quota (ce/net_quota.h): the
// argument vectors given to nft, the reading of its answer and of the
// process's capabilities, and the choice of what to do after a look, each
// with a test of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/net_quota.h"

namespace ce::linuxnet {

// A packet's worth of bytes (a GSO super-packet, 64 KiB, and then some):
// the quota counts the packet that crosses it and every one it drops, so it
// can be spent while the link's counters show this much less than it held.
constexpr uint64_t kQuotaSpentWindow = 256 * 1024;

// An interface name nft is given (inside quotes): 1 to 15 letters, digits,
// '.', '_', '-' and '@', not beginning with '-'. Others are not armed.
bool IsQuotaInterfaceName(std::string_view name);

// nft's arguments (argv[1..], one transaction each). Arming replaces any
// table of that name, so a killed run's table is taken over; removing
// succeeds whether or not the table exists.
// With a log group (not 0) the drop goes through a chain that first logs
// (at most one packet a second) to that group, so a watch learns of it.
std::vector<std::string> QuotaArmArguments(const std::string& table, const std::string& interface,
                                           uint64_t bytes, uint16_t logGroup = 0);
std::vector<std::string> QuotaRemoveArguments(const std::string& table);
std::vector<std::string> QuotaListArguments(const std::string& table);

// The bytes our quota has counted, from `nft -j list quota` ("used": N;
// none given: 0). Empty when the answer holds no quota of that name.
std::optional<uint64_t> ParseQuotaUsed(std::string_view listing);

// Whether the effective capabilities in /proc/self/status ("CapEff:" in
// hexadecimal) hold CAP_NET_ADMIN. False when the line is missing or malformed.
bool HasNetAdminCapability(std::string_view procStatus);

// What the quota stands at, as the keeper last left it.
struct QuotaState {
  bool settled = false;       // the table has been settled once in this run
  bool armed = false;         // a quota of ours is in place
  std::string interface;      // what it was armed for
  uint64_t bytes = 0;
  std::vector<uint64_t> basis;
  uint64_t seenBytes = 0;     // the link's bytes (in and out) counted since it was armed
  bool spent = false;         // found spent: it drops the link's traffic until armed afresh
};

enum class QuotaStep { Keep, Arm, Remove, CheckSpent };

// The step after a look that wants `wish`.
QuotaStep PlanQuota(const QuotaState& state, const ce::net::QuotaWish& wish);

}  // namespace ce::linuxnet
