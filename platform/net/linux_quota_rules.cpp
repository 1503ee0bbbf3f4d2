// The pure parts of the kernel-side traffic quota.
#include "net/linux_quota_rules.h"

namespace ce::linuxnet {
namespace {

constexpr const char* kQuotaName = "allowance";
constexpr int kCapNetAdmin = 12;

bool ParseDecimal(std::string_view text, uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    uint64_t digit = uint64_t(c - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

// The digits after `key` in `text`; empty when absent.
std::string_view NumberAfter(std::string_view text, std::string_view key) {
  size_t at = text.find(key);
  if (at == std::string_view::npos) return {};
  size_t begin = at + key.size();
  size_t end = begin;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return text.substr(begin, end - begin);
}

}  // namespace

bool IsQuotaInterfaceName(std::string_view name) {
  if (name.empty() || name.size() > 15 || name.front() == '-') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-' || c == '@';
    if (!ok) return false;
  }
  return name != "." && name != "..";
}

std::vector<std::string> QuotaArmArguments(const std::string& table, const std::string& interface,
                                           uint64_t bytes, uint16_t logGroup) {
  const std::string quoted = "\"" + interface + "\"";
  const std::string quota = std::string("\"") + kQuotaName + "\"";
  std::vector<std::string> args = {"add", "table", "inet", table, ";", "delete", "table", "inet", table, ";",
                                   "add", "table", "inet", table, ";",
                                   "add", "quota", "inet", table, kQuotaName, "{", "over", std::to_string(bytes),
                                   "bytes", "}", ";"};
  auto add = [&](std::initializer_list<std::string> words) {
    args.insert(args.end(), words);
    args.push_back(";");
  };
  // What a spent quota does with a packet: drop it, first telling the
  // watch (at most once a second) where there is one.
  std::vector<std::string> verdict = {"drop"};
  if (logGroup != 0) {
    add({"add", "chain", "inet", table, "spent"});
    add({"add", "rule", "inet", table, "spent", "limit", "rate", "1/second", "burst", "1", "packets", "log", "group",
         std::to_string(logGroup)});
    add({"add", "rule", "inet", table, "spent", "drop"});
    verdict = {"jump", "spent"};
  }
  // Incoming packets are counted before anything else sees them (the link
  // counted them already); outgoing ones once the machine's own filters
  // have let them go. One quota for both: the limits count in and out.
  add({"add", "chain", "inet", table, "ingress", "{", "type", "filter", "hook", "prerouting", "priority", "raw", ";",
       "policy", "accept", ";", "}"});
  add({"add", "rule", "inet", table, "ingress", "iifname", quoted, "quota", "name", quota});
  args.pop_back();
  args.insert(args.end(), verdict.begin(), verdict.end());
  args.push_back(";");
  add({"add", "chain", "inet", table, "egress", "{", "type", "filter", "hook", "postrouting", "priority", "filter",
       ";", "policy", "accept", ";", "}"});
  add({"add", "rule", "inet", table, "egress", "oifname", quoted, "quota", "name", quota});
  args.pop_back();
  args.insert(args.end(), verdict.begin(), verdict.end());
  return args;
}

std::vector<std::string> QuotaRemoveArguments(const std::string& table) {
  return {"add", "table", "inet", table, ";", "delete", "table", "inet", table};
}

std::vector<std::string> QuotaListArguments(const std::string& table) {
  return {"-j", "list", "quota", "inet", table, kQuotaName};
}

std::optional<uint64_t> ParseQuotaUsed(std::string_view listing) {
  size_t at = listing.find("{\"quota\": {");
  if (at == std::string_view::npos) return std::nullopt;
  size_t end = listing.find('}', at + 11);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view quota = listing.substr(at, end - at);
  if (quota.find(std::string("\"name\": \"") + kQuotaName + "\"") == std::string_view::npos) return std::nullopt;
  uint64_t value = 0;
  std::string_view used = NumberAfter(quota, "\"used\": ");
  if (used.empty()) return NumberAfter(quota, "\"bytes\": ").empty() ? std::nullopt : std::optional<uint64_t>(0);
  if (!ParseDecimal(used, &value)) return std::nullopt;
  return value;
}

bool HasNetAdminCapability(std::string_view procStatus) {
  size_t at = procStatus.find("\nCapEff:");
  if (at == std::string_view::npos) return false;
  size_t i = at + 8;
  while (i < procStatus.size() && (procStatus[i] == '\t' || procStatus[i] == ' ')) ++i;
  uint64_t caps = 0;
  size_t digits = 0;
  for (; i < procStatus.size() && procStatus[i] != '\n'; ++i, ++digits) {
    char c = procStatus[i];
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0 || digits >= 16) return false;
    caps = caps << 4 | uint64_t(v);
  }
  return digits > 0 && (caps >> kCapNetAdmin & 1) != 0;
}

QuotaStep PlanQuota(const QuotaState& state, const ce::net::QuotaWish& wish) {
  if (!wish.wanted) return state.armed || !state.settled ? QuotaStep::Remove : QuotaStep::Keep;
  if (!state.armed || state.interface != wish.interface || state.basis != wish.basis) return QuotaStep::Arm;
  // A spent quota stays until the wish changes (the session it cut closes),
  // so no byte passes between the hang-up and the link's going down. The
  // quota cannot be spent before the link has carried nearly all of it.
  if (state.spent) return QuotaStep::Keep;
  return state.seenBytes + kQuotaSpentWindow >= state.bytes ? QuotaStep::CheckSpent : QuotaStep::Keep;
}

}  // namespace ce::linuxnet
