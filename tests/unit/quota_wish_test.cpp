// The allowance norvane-today asks the kernel to hold, from the item's limits.
#include <gtest/gtest.h>

#include "host/common/quota_wish.h"

using today::QuotaLimit;

namespace {
constexpr uint64_t kMB = 1048576;
QuotaLimit Traffic(uint64_t limit, int64_t used, int64_t closedKB = 0) {
  QuotaLimit l;
  l.limit = limit, l.used = used, l.reached = used >= int64_t(limit), l.closedKB = closedKB;
  return l;
}
QuotaLimit Money(uint64_t cents, int64_t used) {
  QuotaLimit l;
  l.limit = cents, l.money = true, l.used = used, l.reached = used >= int64_t(cents);
  return l;
}
}  // namespace

TEST(QuotaWish, AllowanceOfTheLimits) {
  const QuotaLimit off{};
  struct {
    const char* what;
    const char* interface;
    bool disconnect;
    QuotaLimit limits[3];
    bool wanted;
    uint64_t allowance;
  } cases[] = {
      {"a day limit", "nv0", true, {Traffic(5 * kMB, 1000), off, off}, true, 5 * kMB - 1000},
      {"Disconnect off", "nv0", false, {Traffic(5 * kMB, 1000), off, off}, false, 0},
      {"no limit", "nv0", true, {off, off, off}, false, 0},
      {"nothing watched", "", true, {Traffic(5 * kMB, 0), off, off}, false, 0},
      {"the least of three", "nv0", true, {Traffic(50 * kMB, 0), Traffic(20 * kMB, 18 * kMB), Traffic(9 * kMB, 0)}, true,
       2 * kMB},
      {"a money limit only", "nv0", true, {Money(500, 100), off, off}, false, 0},
      {"money beside traffic", "nv0", true, {Money(500, 100), Traffic(5 * kMB, 0), off}, true, 5 * kMB},
      {"a reached money limit: the item hangs up", "nv0", true, {Money(500, 500), Traffic(5 * kMB, 0), off}, false, 0},
      {"reached exactly", "nv0", true, {Traffic(5 * kMB, 5 * kMB), off, off}, false, 0},
      {"past it", "nv0", true, {off, off, Traffic(5 * kMB, 6 * kMB)}, false, 0},
      {"a large limit (64-bit)", "nv0", true, {off, Traffic(uint64_t(50) << 30, int64_t(1) << 33), off}, true,
       (uint64_t(50) << 30) - (uint64_t(1) << 33)},
  };
  ce::net::QuotaWish wish;
  for (const auto& c : cases) {
    today::FillQuotaWish(c.interface, c.disconnect, c.limits, &wish);
    EXPECT_EQ(wish.wanted, c.wanted) << c.what;
    EXPECT_EQ(wish.allowance, c.allowance) << c.what;
    EXPECT_EQ(wish.interface, c.interface) << c.what;
  }
}

TEST(QuotaWish, BasisFollowsLimitsAndClosedCountsNotTheSession) {
  const QuotaLimit off{};
  ce::net::QuotaWish a, b;
  QuotaLimit start[3] = {Traffic(5 * kMB, 1000, 0), off, off};
  QuotaLimit later[3] = {Traffic(5 * kMB, 900000, 0), off, off};  // the session ran on
  today::FillQuotaWish("nv0", true, start, &a);
  today::FillQuotaWish("nv0", true, later, &b);
  EXPECT_EQ(a.basis, b.basis) << "a running session keeps the armed quota";
  QuotaLimit closed[3] = {Traffic(5 * kMB, 900000, 878), off, off};  // the session closed into the day
  today::FillQuotaWish("nv0", true, closed, &b);
  EXPECT_NE(a.basis, b.basis);
  QuotaLimit raised[3] = {Traffic(6 * kMB, 1000, 0), off, off};
  today::FillQuotaWish("nv0", true, raised, &b);
  EXPECT_NE(a.basis, b.basis);
  QuotaLimit money[3] = {Traffic(5 * kMB, 1000, 0), Money(700, 0), off};  // money limits do not count
  today::FillQuotaWish("nv0", true, money, &b);
  EXPECT_EQ(a.basis, b.basis);
}
