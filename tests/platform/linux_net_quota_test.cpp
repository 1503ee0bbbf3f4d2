// The pure parts of the kernel-side traffic quota: what nft is given, what
// is read back, and the step chosen after each look.
#include <gtest/gtest.h>

#include <set>

#include "platform/net/linux_quota_rules.h"
#include "platform/net/linux_quota_watch.h"

using namespace ce::linuxnet;
using ce::net::QuotaWish;

TEST(LinuxNetQuota, InterfaceNamesGivenToNft) {
  struct { const char* name; bool ok; } cases[] = {
      {"nv0", true},        {"wwan0", true},       {"enp0s31f6", true}, {"br-lan.10", true},
      {"veth@if3", true},   {"a_b", true},         {"", false},         {"-x", false},
      {"1234567890123456", false},                 {"nv0\"", false},    {"nv0 drop", false},
      {"nv0;", false},      {"nv0}", false},       {"a/b", false},      {".", false},
      {"..", false},        {"ppp\n0", false},     {"ü", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsQuotaInterfaceName(c.name), c.ok) << c.name;
}

TEST(LinuxNetQuota, TableNamesAreIdentifiersAndDistinct) {
  struct { const char* connection; const char* table; } cases[] = {
      {"default", "norvane_default"}, {"lte", "norvane_lte"}, {"a-b", "norvane_a_db"},
      {"a_b", "norvane_a__b"},        {"a_db", "norvane_a__db"}, {"x.y", "norvane_x_x2ey"},
  };
  std::set<std::string> seen;
  for (const auto& c : cases) {
    std::string table = ce::net::QuotaTableName(c.connection);
    EXPECT_EQ(table, c.table) << c.connection;
    EXPECT_TRUE(seen.insert(table).second) << table;
    for (char ch : table) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') << table;
  }
}

TEST(LinuxNetQuota, ArmingIsOneTransactionOnOurTableOnly) {
  std::vector<std::string> args = QuotaArmArguments("norvane_lte", "wwan0", 5242880);
  std::string text;
  for (const std::string& a : args) text += a + " ";
  // The table is replaced whether or not a killed run left one.
  EXPECT_EQ(text.find("add table inet norvane_lte ; delete table inet norvane_lte ; add table inet norvane_lte ;"), 0u)
      << text;
  EXPECT_NE(text.find("add quota inet norvane_lte allowance { over 5242880 bytes }"), std::string::npos) << text;
  // The interface is one argument, quoted, in both directions' rules.
  EXPECT_EQ(std::count(args.begin(), args.end(), "\"wwan0\""), 2) << text;
  EXPECT_NE(text.find("iifname \"wwan0\" quota name \"allowance\" drop"), std::string::npos) << text;
  EXPECT_NE(text.find("oifname \"wwan0\" quota name \"allowance\" drop"), std::string::npos) << text;
  // Nothing reads as an option, and no other table or the ruleset is named.
  for (const std::string& a : args) EXPECT_NE(a.front(), '-') << a;
  for (const char* foreign : {"flush", "ruleset", "ip ", "ip6 "}) EXPECT_EQ(text.find(foreign), std::string::npos) << foreign;
  std::vector<std::string> remove = QuotaRemoveArguments("norvane_lte");
  EXPECT_EQ(remove, (std::vector<std::string>{"add", "table", "inet", "norvane_lte", ";", "delete", "table", "inet",
                                              "norvane_lte"}));
}

TEST(LinuxNetQuota, WithAWatchTheDropIsLoggedAtMostOnceASecond) {
  std::vector<std::string> args = QuotaArmArguments("norvane_lte", "wwan0", 5242880, 20054);
  std::string text;
  for (const std::string& a : args) text += a + " ";
  size_t chain = text.find("add chain inet norvane_lte spent ;");
  size_t firstJump = text.find("jump spent");
  ASSERT_NE(chain, std::string::npos) << text;
  EXPECT_LT(chain, firstJump) << "the chain is made before a rule jumps to it: " << text;
  EXPECT_NE(text.find("add rule inet norvane_lte spent limit rate 1/second burst 1 packets log group 20054 ;"),
            std::string::npos) << text;
  EXPECT_NE(text.find("add rule inet norvane_lte spent drop"), std::string::npos) << text;
  EXPECT_NE(text.find("iifname \"wwan0\" quota name \"allowance\" jump spent"), std::string::npos) << text;
  EXPECT_NE(text.find("oifname \"wwan0\" quota name \"allowance\" jump spent"), std::string::npos) << text;
  EXPECT_EQ(text.find("\"allowance\" drop"), std::string::npos) << "the quota is met once a packet: " << text;
  EXPECT_NE(args.back(), ";");
  for (const char* table : {"norvane_default", "norvane_lte", "norvane_a_db", ""}) {
    uint16_t group = QuotaLogGroupFor(table);
    EXPECT_GE(group, kQuotaLogGroupFirst) << table;
    EXPECT_LT(group, kQuotaLogGroupFirst + kQuotaLogGroupCount) << table;
    EXPECT_EQ(group, QuotaLogGroupFor(table)) << table;
  }
}

TEST(LinuxNetQuota, UsedBytesFromNftsAnswer) {
  const std::string head = R"({"nftables": [{"metainfo": {"version": "1.0.6", "json_schema_version": 1}}, )";
  struct { std::string answer; std::optional<uint64_t> used; } cases[] = {
      {head + R"({"quota": {"family": "inet", "name": "allowance", "table": "t", "handle": 1, "bytes": 5242880, "used": 1025, "inv": true}}]})", 1025},
      {head + R"({"quota": {"family": "inet", "name": "allowance", "table": "t", "handle": 1, "bytes": 5242880, "used": 0, "inv": true}}]})", 0},
      {head + R"({"quota": {"family": "inet", "name": "allowance", "table": "t", "handle": 1, "bytes": 5242880, "inv": true}}]})", 0},
      {head + R"({"quota": {"family": "inet", "name": "allowance", "table": "t", "bytes": 1, "used": 18446744073709551615}}]})", UINT64_MAX},
      {head + R"({"quota": {"family": "inet", "name": "other", "table": "t", "bytes": 5, "used": 7}}]})", std::nullopt},
      {head + R"({"quota": {"family": "inet", "name": "allowance", "used": 99999999999999999999}}]})", std::nullopt},
      {head + "]}", std::nullopt},
      {"", std::nullopt},
      {"Error: No such file or directory", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseQuotaUsed(c.answer), c.used) << c.answer;
}

TEST(LinuxNetQuota, NetAdminFromEffectiveCapabilities) {
  struct { const char* status; bool admin; } cases[] = {
      {"Name:\tx\nCapInh:\t0000000000000000\nCapEff:\t000001ffffffffff\n", true},  // root
      {"Name:\tx\nCapEff:\t0000000000001000\nCapBnd:\t000001ffffffffff\n", true},  // CAP_NET_ADMIN alone
      {"Name:\tx\nCapEff:\t0000000000000000\nCapBnd:\t000001ffffffffff\n", false},  // a user
      {"Name:\tx\nCapEff:\t0000000000000fff\n", false},
      {"Name:\tx\nCapPrm:\t0000000000001000\n", false},  // permitted, not effective
      {"Name:\tx\nCapEff:\t00000000000010zz\n", false},
      {"Name:\tx\nCapEff:\t\n", false},
      {"Name:\tx\nCapEff:\t00000000000000000001000\n", false},  // too long
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasNetAdminCapability(std::string("\n") + c.status), c.admin) << c.status;
}

TEST(LinuxNetQuota, StepAfterEachLook) {
  QuotaWish none;
  none.interface = "nv0";
  QuotaWish want = none;
  want.wanted = true;
  want.allowance = 5242880;
  want.basis = {5242880, 0, 0, 0, 0, 0};
  QuotaWish raised = want;
  raised.basis[0] = 10485760;
  QuotaWish rolled = want;
  rolled.basis[1] = 0, want.basis[1] = 300;
  rolled.allowance = 5242880;
  QuotaWish other = want;
  other.interface = "wwan0";

  QuotaState fresh;
  QuotaState idle;
  idle.settled = true;
  QuotaState armed = idle;
  armed.armed = true, armed.interface = "nv0", armed.bytes = 5242880, armed.basis = want.basis;
  QuotaState nearly = armed;
  nearly.seenBytes = 5242880 - kQuotaSpentWindow;
  QuotaState far = armed;
  far.seenBytes = 5242880 - kQuotaSpentWindow - 1;
  QuotaState spent = nearly;
  spent.spent = true;

  struct { const char* what; const QuotaState& state; const QuotaWish& wish; QuotaStep step; } cases[] = {
      {"start, nothing wanted: a killed run's table goes", fresh, none, QuotaStep::Remove},
      {"start, wanted: armed (replacing any table)", fresh, want, QuotaStep::Arm},
      {"nothing armed, nothing wanted", idle, none, QuotaStep::Keep},
      {"armed, no longer wanted (Disconnect off, limit reached)", armed, none, QuotaStep::Remove},
      {"armed in step", armed, want, QuotaStep::Keep},
      {"the limit changed", armed, raised, QuotaStep::Arm},
      {"the period's closed counts changed (rollover, a closed session)", armed, rolled, QuotaStep::Arm},
      {"another interface watched", armed, other, QuotaStep::Arm},
      {"far from spent: no nft run", far, want, QuotaStep::Keep},
      {"the link carried nearly all: is it spent?", nearly, want, QuotaStep::CheckSpent},
      {"spent: it stays until the wish changes", spent, want, QuotaStep::Keep},
      {"spent, and the session closed", spent, raised, QuotaStep::Arm},
      {"spent, and the limit is reached", spent, none, QuotaStep::Remove},
  };
  for (const auto& c : cases) EXPECT_EQ(PlanQuota(c.state, c.wish), c.step) << c.what;
}
