// The figures' outputs: the status-bar object and the metrics text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/figures/prometheus.h"
#include "host/figures/waybar.h"

namespace figures {
namespace {

Figures WithLimit(bool running, uint32_t stored, int64_t used) {
  Figures f;
  f.interface = "wwan0";
  f.currency = "EUR";
  f.running = running;
  for (int p = kDay; p < kPeriodCount; ++p) f.periods[p].known = true;
  LimitFigures& l = f.limits[kMonth];
  l.set = stored != 0;
  l.stored = stored;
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
    EXPECT_EQ(doc["class"], c.cls) << c.limit << " " << c.used;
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
  f.connection = "lte";
  f.interface = "we\"ird\\if\n";
  f.periods[kTotal].inKB = 2048;
  std::string text = PrometheusText(f);
  const std::string labels = "connection=\"lte\",interface=\"we\\\"ird\\\\if\\n\"";
  EXPECT_NE(text.find("norvane_received_bytes_total{" + labels + "} 2097152\n"), std::string::npos) << text;
  EXPECT_NE(text.find("# TYPE norvane_received_bytes_total counter\n"), std::string::npos);
  EXPECT_NE(text.find("norvane_limit{" + labels + ",period=\"month\",kind=\"traffic\"} 1048576\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("norvane_connected{" + labels + "} 1\n"), std::string::npos);
  // Limits that are not set give no samples.
  EXPECT_EQ(text.find("period=\"day\",kind="), std::string::npos) << text;
}

// Several connections in one text: a family's HELP and TYPE once, then a
// sample per connection (a repeated family is refused by Prometheus).
TEST(PrometheusText, SeveralConnectionsShareEachFamily) {
  Figures a = WithLimit(false, 500, 100), b = WithLimit(true, 0, 0);
  a.connection = "default", b.connection = "lte";
  a.periods[kTotal].inKB = 1, b.periods[kTotal].inKB = 2;
  std::string text = PrometheusText(std::vector<Figures>{a, b});
  size_t families = 0, at = 0;
  while ((at = text.find("# HELP norvane_received_bytes_total ", at)) != std::string::npos) ++families, ++at;
  EXPECT_EQ(families, 1u) << text;
  size_t first = text.find("norvane_received_bytes_total{connection=\"default\",interface=\"wwan0\"} 1024\n");
  size_t second = text.find("norvane_received_bytes_total{connection=\"lte\",interface=\"wwan0\"} 2048\n");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_NE(text.find("norvane_connected{connection=\"lte\",interface=\"wwan0\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find("norvane_limit_reached{connection=\"default\",interface=\"wwan0\",period=\"month\",kind=\"money\"} 0\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("norvane_limit_reached{connection=\"lte\""), std::string::npos) << text;
}

TEST(MetricsFileName, TheDefaultKeepsItsNameTheOthersAreNamed) {
  EXPECT_EQ(MetricsFileName("default"), "norvane.prom");
  EXPECT_EQ(MetricsFileName(""), "norvane.prom");
  EXPECT_EQ(MetricsFileName("lte"), "norvane-lte.prom");
}

TEST(FiguresSummary, NamesAConnectionOtherThanTheDefault) {
  Figures f = WithLimit(false, 0, 0);
  EXPECT_EQ(FiguresSummary(f).find("Connection:"), std::string::npos);
  f.connection = "default";
  EXPECT_EQ(FiguresSummary(f).find("Connection:"), std::string::npos);
  f.connection = "lte";
  EXPECT_EQ(FiguresSummary(f).rfind("Connection: lte\n", 0), 0u) << FiguresSummary(f);
}

}  // namespace
}  // namespace figures
