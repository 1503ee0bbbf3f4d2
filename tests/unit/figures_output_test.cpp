// The figures' outputs: the status-bar object and the metrics text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/figures/prometheus.h"
#include "host/figures/waybar.h"
#include "unit/figures_output_cases.h"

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

// The status-bar objects and metrics texts of a table of figures, byte for
// byte as they were made before their buffers were reused (the kept file),
// built twice into the same buffers, so what one text leaves behind shows
// in the next.
TEST(FiguresOutput, EveryTextIsTheKeptOneByteForByte) {
  const char* source = std::getenv("NORVANE_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "NORVANE_SOURCE_DIR names the source tree";
  std::ifstream kept(std::string(source) + "/tests/unit/data/figures_output.golden", std::ios::binary);
  ASSERT_TRUE(kept) << "the kept outputs are missing";
  std::stringstream expected;
  expected << kept.rdbuf();
  std::string tooltip, object, metrics;
  for (int round = 0; round < 2; ++round) {
    std::string made;
    std::vector<Figures> all;
    for (const golden::Case& c : golden::Cases()) {
      WaybarLineInto(c.line, c.figures, &tooltip, &object);
      PrometheusTextInto(&c.figures, 1, &metrics);
      made += "== waybar\n" + object + "\n== prometheus\n" + metrics;
      all.push_back(c.figures);
    }
    PrometheusTextInto(all.data(), all.size(), &metrics);
    made += "== prometheus, all\n" + metrics;
    EXPECT_EQ(made, expected.str()) << "round " << round;
  }
  // The functions that return their text answer the same.
  for (const golden::Case& c : golden::Cases()) {
    WaybarLineInto(c.line, c.figures, &tooltip, &object);
    EXPECT_EQ(WaybarLine(c.line, c.figures), object);
    EXPECT_EQ(FiguresSummary(c.figures), tooltip);
  }
}

// The status-bar object's strings are escaped as the JSON library escapes
// them, for every byte alone and for texts of several.
TEST(FiguresOutput, StringsAreEscapedAsTheJsonLibraryDoes) {
  std::vector<std::string> texts = {"", "plain", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb6", "\xff\xfe", "a\xc3", "\xed\xa0\x80x",
                                    "\xe0\x80\x80", "\xf4\x90\x80\x80", std::string("nul\0in", 6)};
  for (int b = 0; b < 256; ++b) texts.push_back(std::string(1, char(b)));
  Figures f;
  std::string tooltip, object;
  for (const std::string& text : texts) {
    WaybarLineInto(text, f, &tooltip, &object);
    nlohmann::json doc = {{"text", text}, {"tooltip", FiguresSummary(f)}, {"class", "offline"}, {"percentage", 0}};
    EXPECT_EQ(object, doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace figures
