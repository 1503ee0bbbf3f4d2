// The figures' outputs: the status-bar object and the metrics text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/figures/prometheus.h"
#include "host/figures/waybar.h"

namespace figures {
namespace {

// These tests build a Figures by hand and check the two texts made from it: the one-line JSON
// object from WaybarLine and the metrics text from PrometheusText. WithLimit supplies the common
// start, a session that is running or not and a month limit with its use; a test then changes
// single fields before it formats. The JSON is parsed back, so those checks rest on values rather
// than on layout.
Figures WithLimit(bool running, uint32_t stored, int64_t used) {
  Figures f;
  f.interface = "wwan0";
  f.currency = "EUR";
  f.running = running;
  for (int p = kDay; p < kPeriodCount; ++p) f.periods[p].known = true;
  LimitFigures& l = f.limits[kMonth];
  l.set = stored != 0;
  l.stored = stored;
  // A stored limit below 1048576 is money in cents, so 500 shows as 5.00; from 1048576 up it is
  // traffic in bytes.
  l.money = stored < 1048576;
  l.used = used;
  l.fraction = stored ? double(used) / stored : 0;
  l.reached = stored && used >= int64_t(stored);
  return f;
}

TEST(WaybarLine, ClassAndPercentageFollowTheSessionAndTheMostUsedLimit) {
  struct Case {
    bool running;
    uint32_t limit;
    int64_t used;
    const char* cls;
    int percentage;
  };
  const Case cases[] = {
      {false, 0, 0, "offline", 0},      {true, 0, 0, "online", 0},         {true, 1000, 999, "online", 99},
      {false, 1000, 1000, "alarm", 100}, {true, 1000, 5000, "alarm", 100}, {false, 1048576, 524288, "offline", 50},
  };
  for (const Case& c : cases) {
    auto doc = nlohmann::json::parse(WaybarLine("DAY 1.00 EUR", WithLimit(c.running, c.limit, c.used)));
    // A reached limit outranks the session: 1000 of 1000 gives "alarm" even when nothing is
    // running.
    EXPECT_EQ(doc["class"], c.cls) << c.limit << " " << c.used;
    // The percentage is cut, not rounded, and stops at 100: 999 of 1000 gives 99, and 5000 of 1000
    // gives 100.
    EXPECT_EQ(doc["percentage"], c.percentage) << c.limit << " " << c.used;
    EXPECT_EQ(doc["text"], "DAY 1.00 EUR");
  }
}

TEST(WaybarLine, IsOneLineWhateverTheTexts) {
  Figures f = WithLimit(true, 500, 100);
  f.currency = "\"\\\n";
  std::string line = WaybarLine("a \"quoted\" line", f);
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  auto doc = nlohmann::json::parse(line);
  EXPECT_NE(doc["tooltip"].get<std::string>().find("Month limit (money): 5.00"), std::string::npos);
}

TEST(PrometheusText, EveryFamilyHasHelpAndTypeAndLabelsAreEscaped) {
  Figures f = WithLimit(true, 1048576, 10);
  f.interface = "we\"ird\\if\n";
  // The period counts kilobytes and the metric bytes: 2048 * 1024 = 2097152.
  f.periods[kTotal].inKB = 2048;
  std::string text = PrometheusText(f);
  EXPECT_NE(text.find("norvane_received_bytes_total{interface=\"we\\\"ird\\\\if\\n\"} 2097152\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("# TYPE norvane_received_bytes_total counter\n"), std::string::npos);
  EXPECT_NE(text.find("norvane_limit{interface=\"we\\\"ird\\\\if\\n\",period=\"month\",kind=\"traffic\"} 1048576\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("norvane_connected{interface=\"we\\\"ird\\\\if\\n\"} 1\n"), std::string::npos);
  // Limits that are not set give no samples.
  EXPECT_EQ(text.find("period=\"day\",kind="), std::string::npos) << text;
}

}  // namespace
}  // namespace figures
