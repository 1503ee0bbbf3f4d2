// norvane live's rates, lines and summary.
#include <gtest/gtest.h>

#include "host/cli/live_rate.h"

namespace cli {
namespace {

TEST(LiveRate, RatesFromTwoReadings) {
  struct Case {
    uint64_t from, to, ms;
    double rate;
  } cases[] = {
      {1000, 3048, 1000, 2048},     // one second
      {1000, 3048, 2000, 1024},     // two seconds
      {5000, 100, 1000, 100},       // the counter fell: the link is new, it counts from 0
      {1000, 3048, 0, 0},           // no time gone
      {0, 1ull << 40, 1000, 1099511627776.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RatePerSecond(c.from, c.to, c.ms), c.rate) << c.from << " " << c.to;
}

TEST(LiveRate, Texts) {
  EXPECT_EQ(RateText(0), "0 B/s");
  EXPECT_EQ(RateText(1023), "1023 B/s");
  EXPECT_EQ(RateText(1536), "1.50 KiB/s");
  EXPECT_EQ(RateText(3.0 * 1024 * 1024 * 1024), "3.00 GiB/s");
  LinkSample a{1000, 500, 10000}, b{1000 + 2048, 500 + 512, 11000};
  EXPECT_EQ(LiveLine(a, b, -1, "EUR"), "rx 2.00 KiB/s  tx 512 B/s");
  EXPECT_EQ(LiveLine(a, b, 142, "EUR"), "rx 2.00 KiB/s  tx 512 B/s  cost 1.42 EUR");
  LinkSample c{1000 + 4096, 500 + 1024, 12000};
  EXPECT_EQ(LiveSummary("nv0", a, c, 5, "EUR"), "nv0: 2 s, in 4.00 KiB (2.00 KiB/s), out 1.00 KiB (512 B/s), cost 0.05 EUR");
  EXPECT_EQ(LiveSummary("nv0", a, a, -1, ""), "nv0: 0 s, in 0 B (0 B/s), out 0 B (0 B/s)");
}

}  // namespace
}  // namespace cli
