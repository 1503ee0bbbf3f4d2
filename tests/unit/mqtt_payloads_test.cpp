// The MQTT feed's pure parts: the broker address, the password file, topic
// levels from connection names, the discovery configurations and the state.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "host/mqtt/auth_file.h"
#include "host/mqtt/broker_url.h"
#include "host/mqtt/payloads.h"
#include "host/mqtt/topics.h"

namespace mqtt {
namespace {

TEST(BrokerUrl, TakesHostAndPortAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;  // ok: the host; else a piece of the message
    int port;
  };
  const Case cases[] = {
      {"mqtt://localhost", true, "localhost", 1883},
      {"mqtt://10.0.0.2:1884", true, "10.0.0.2", 1884},
      {"mqtt://broker.lan:65535/", true, "broker.lan", 65535},
      {"mqtt://[::1]:8883", true, "::1", 8883},
      {"mqtt://[fe80::1]", true, "fe80::1", 1883},
      {"", false, "mqtt://HOST[:PORT]", 0},
      {"localhost", false, "mqtt://HOST[:PORT]", 0},
      {"tcp://localhost:1883", false, "mqtt://HOST[:PORT]", 0},
      {"mqtts://localhost", false, "TLS", 0},
      {"mqtt://", false, "host is missing", 0},
      {"mqtt://:1883", false, "host is missing", 0},
      {"mqtt://h:0", false, "1 to 65535", 0},
      {"mqtt://h:65536", false, "1 to 65535", 0},
      {"mqtt://h:", false, "1 to 65535", 0},
      {"mqtt://h:18x3", false, "1 to 65535", 0},
      {"mqtt://h/topic", false, "no host name", 0},
      {"mqtt://a b", false, "no host name", 0},
      {"mqtt://[::1", false, "brackets", 0},
      {"mqtt://[::g]", false, "no IPv6", 0},
      {"mqtt://[::1]x", false, "mqtt://HOST[:PORT]", 0},
  };
  for (const Case& c : cases) {
    BrokerUrl url;
    std::string error;
    ASSERT_EQ(ParseBrokerUrl(c.text, &url, &error), c.ok) << c.text << ": " << error;
    if (c.ok) {
      EXPECT_EQ(url.host, c.host) << c.text;
      EXPECT_EQ(url.port, c.port) << c.text;
    } else {
      EXPECT_NE(error.find(c.host), std::string::npos) << c.text << ": " << error;
    }
  }
}

TEST(BrokerUrl, NeverRepeatsAPasswordPutIntoIt) {
  BrokerUrl url;
  std::string error;
  EXPECT_FALSE(ParseBrokerUrl("mqtt://ha:s3cret@broker:1883", &url, &error));
  EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
  EXPECT_NE(error.find("--mqtt-auth"), std::string::npos) << error;
}

TEST(AuthText, OneLineUserColonPassword) {
  struct Case {
    const char* text;
    bool ok;
    const char* user;
    const char* password;  // !ok: a piece of the message
  };
  const Case cases[] = {
      {"ha:s3cret", true, "ha", "s3cret"},
      {"ha:s3cret\n", true, "ha", "s3cret"},
      {"ha:s3cret\r\n", true, "ha", "s3cret"},
      {"ha:a:b:c\n\n", true, "ha", "a:b:c"},
      {"ha:\n", true, "ha", ""},
      {"ha: spaced pass \n", true, "ha", " spaced pass "},
      {"", false, "", "no colon"},
      {"s3cret\n", false, "", "no colon"},
      {":s3cret\n", false, "", "user is empty"},
      {"ha:s3cret\nother:line\n", false, "", "more than one line"},
  };
  for (const Case& c : cases) {
    Credentials got;
    std::string error;
    ASSERT_EQ(ParseAuthText(c.text, &got, &error), c.ok) << c.text << ": " << error;
    if (c.ok) {
      EXPECT_TRUE(got.given);
      EXPECT_EQ(got.user, c.user);
      EXPECT_EQ(got.password, c.password);
    } else {
      EXPECT_NE(error.find(c.password), std::string::npos) << error;
      EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    }
  }
  Credentials got;
  std::string error;
  EXPECT_FALSE(ParseAuthText(std::string("ha:s3\0cret", 10), &got, &error));
  EXPECT_NE(error.find("NUL"), std::string::npos) << error;
}

class AuthFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/norvane-mqtt-auth-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string Write(const char* name, const char* text, mode_t mode) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path;
  }
  std::string dir_;
};

TEST_F(AuthFile, OnlyAPrivateRegularFileIsRead) {
  struct Case {
    mode_t mode;
    bool ok;
  };
  const Case cases[] = {{0600, true}, {0400, true}, {0700, true}, {0640, false}, {0604, false},
                        {0620, false}, {0602, false}, {0644, false}};
  for (const Case& c : cases) {
    std::string path = Write("auth", "ha:s3cret\n", c.mode);
    Credentials got;
    std::string error;
    EXPECT_EQ(ReadAuthFile(path, &got, &error), c.ok) << std::oct << c.mode << ": " << error;
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    if (c.ok) {
      EXPECT_EQ(got.password, "s3cret");
    } else {
      EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
    }
  }
}

TEST_F(AuthFile, SpecialFilesAndMissingOnesAreRefusedByName) {
  std::string fifo = dir_ + "/fifo", folder = dir_ + "/folder";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string bad = Write("bad", "nocolon\n", 0600);
  const std::pair<std::string, const char*> cases[] = {
      {fifo, "not a regular file"},
      {folder, "not a regular file"},
      {dir_ + "/missing", "No such file"},
      {bad, "no colon"},
  };
  for (const auto& [path, why] : cases) {
    Credentials got;
    std::string error;
    EXPECT_FALSE(ReadAuthFile(path, &got, &error)) << path;  // a FIFO: refused at once, never waited on
    EXPECT_NE(error.find(why), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

TEST(TopicLevel, KeepsPlainNamesAndMakesTheRestOneSafeLevel) {
  const std::pair<std::string, std::string> kept[] = {{"default", "default"}, {"lte-2_b", "lte-2_b"}, {"A9", "A9"}};
  for (const auto& [name, level] : kept) EXPECT_EQ(TopicLevel(name), level);
  const std::regex changed("[A-Za-z0-9_-]*_[0-9a-f]{8}");
  const std::string names[] = {"a+b", "a#b", "a/b", "a b", "+", "#", "/", "", "caf\xc3\xa9", "tab\tnl\n",
                               std::string("nul\0x", 5), std::string(100, 'x'), "\x7f"};
  std::set<std::string> levels;
  for (const std::string& name : names) {
    std::string level = TopicLevel(name);
    EXPECT_TRUE(std::regex_match(level, changed)) << name << " -> " << level;
    EXPECT_LE(level.size(), 64u + 9u) << level;
    levels.insert(level);
  }
  EXPECT_EQ(levels.size(), std::size(names)) << "two names share a level";
  EXPECT_EQ(TopicLevel("a+b"), TopicLevel("a+b"));  // stable from one start to the next
}

TEST(Topics, OfAConnection) {
  Topics t = TopicsOf("lte");
  EXPECT_EQ(t.node, "norvane_lte");
  EXPECT_EQ(t.state, "norvane/lte/state");
  EXPECT_EQ(t.availability, "norvane/lte/availability");
  EXPECT_EQ(DiscoveryTopic("sensor", t.node, "day_cost"), "homeassistant/sensor/norvane_lte/day_cost/config");
}

StateFigures SomeState() {
  StateFigures s;
  s.trafficKB[figures::kDay] = 1500, s.trafficKB[figures::kMonth] = 20480, s.trafficKB[figures::kTotal] = 3000000000;
  s.cents[figures::kDay] = 496, s.cents[figures::kMonth] = -5, s.cents[figures::kTotal] = 1230;
  s.limitSet[figures::kMonth] = true, s.limitShare[figures::kMonth] = 0.625;
  s.limitSet[figures::kTotal] = true, s.limitShare[figures::kTotal] = 1.5;
  s.session = true;
  s.forecastValid = true, s.forecastKB = 61440, s.forecastCents = 1488;
  return s;
}

TEST(State, EveryFigureInItsUnit) {
  char text[kStateBytes];
  size_t n = FormatState(SomeState(), text, sizeof text);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::string(text).size(), n);
  auto doc = nlohmann::json::parse(text);
  const std::pair<const char*, const char*> cases[] = {
      {"day_traffic", "1500"},        {"month_traffic", "20480"},     {"total_traffic", "3000000000"},
      {"day_cost", "4.96"},           {"month_cost", "-0.05"},        {"total_cost", "12.3"},
      {"day_limit_used", "null"},     {"month_limit_used", "62.5"},   {"total_limit_used", "150.0"},
      {"forecast_traffic", "61440"},  {"forecast_cost", "14.88"},     {"session", "\"ON\""},
  };
  for (const auto& [key, value] : cases) {
    ASSERT_TRUE(doc.contains(key)) << key;
    EXPECT_EQ(doc[key], nlohmann::json::parse(value)) << key;
  }
  EXPECT_EQ(doc.size(), std::size(cases));
  EXPECT_NE(std::string(text).find("\"total_cost\":12.30"), std::string::npos) << text;  // two decimals, as shown
}

TEST(State, OffAndUnknownFigures) {
  StateFigures s;
  char text[kStateBytes];
  ASSERT_GT(FormatState(s, text, sizeof text), 0u);
  auto doc = nlohmann::json::parse(text);
  EXPECT_EQ(doc["session"], "OFF");
  EXPECT_TRUE(doc["forecast_traffic"].is_null());
  EXPECT_TRUE(doc["forecast_cost"].is_null());
  EXPECT_TRUE(doc["total_limit_used"].is_null());
}

TEST(State, AtTheWidestItFitsAndABufferTooSmallGivesNothing) {
  StateFigures s = SomeState();
  for (int p = figures::kDay; p < figures::kPeriodCount; ++p) {
    s.trafficKB[p] = INT64_MIN, s.cents[p] = INT64_MIN, s.limitSet[p] = true, s.limitShare[p] = 1e300;
  }
  s.forecastKB = s.forecastCents = INT64_MIN;
  char text[kStateBytes];
  EXPECT_GT(FormatState(s, text, sizeof text), 0u);
  char small[40];
  EXPECT_EQ(FormatState(SomeState(), small, sizeof small), 0u);
  EXPECT_STREQ(small, "");
}

TEST(Discovery, EveryEntityIsCompleteAndReadsAFigureOfTheState) {
  Topics t = TopicsOf("lte");
  auto messages = DiscoveryMessages("lte", t, "EUR");
  char text[kStateBytes];
  ASSERT_GT(FormatState(SomeState(), text, sizeof text), 0u);
  auto state = nlohmann::json::parse(text);
  ASSERT_EQ(messages.size(), state.size());  // one entity a figure
  const std::regex topic("homeassistant/(sensor|binary_sensor)/norvane_lte/([a-z_]+)/config");
  const std::regex value("\\{\\{ value_json\\.([a-z_]+) \\}\\}");
  std::set<std::string> ids;
  for (const Message& m : messages) {
    std::smatch tm, vm;
    ASSERT_TRUE(std::regex_match(m.topic, tm, topic)) << m.topic;
    auto doc = nlohmann::json::parse(m.payload);
    std::string object = tm[2];
    EXPECT_EQ(doc["unique_id"], "norvane_lte_" + object);
    ids.insert(doc["unique_id"]);
    EXPECT_EQ(doc["state_topic"], t.state);
    EXPECT_EQ(doc["availability_topic"], t.availability);
    EXPECT_EQ(doc["payload_available"], "online");
    EXPECT_EQ(doc["payload_not_available"], "offline");
    EXPECT_EQ(doc["device"]["identifiers"], nlohmann::json::array({"norvane_lte"}));
    EXPECT_EQ(doc["device"]["name"], "Norvane lte");
    EXPECT_FALSE(doc["name"].get<std::string>().empty());
    std::string templ = doc["value_template"];
    ASSERT_TRUE(std::regex_match(templ, vm, value)) << templ;
    EXPECT_EQ(vm[1], object);
    EXPECT_TRUE(state.contains(object)) << object;
    EXPECT_EQ(tm[1] == "binary_sensor", object == "session") << object;
  }
  EXPECT_EQ(ids.size(), messages.size());
}

TEST(Discovery, ClassesUnitsAndStateClasses) {
  auto messages = DiscoveryMessages("lte", TopicsOf("lte"), "EUR");
  struct Case {
    const char* object;
    const char* deviceClass;  // "" none
    const char* unit;
    const char* stateClass;
  };
  const Case cases[] = {
      {"day_traffic", "data_size", "KiB", "total_increasing"},
      {"month_traffic", "data_size", "KiB", "total_increasing"},
      {"total_traffic", "data_size", "KiB", "total_increasing"},
      {"day_cost", "monetary", "EUR", ""},
      {"month_cost", "monetary", "EUR", ""},
      {"total_cost", "monetary", "EUR", "total"},
      {"month_limit_used", "", "%", "measurement"},
      {"forecast_traffic", "data_size", "KiB", "measurement"},
      {"forecast_cost", "monetary", "EUR", ""},
      {"session", "connectivity", "", ""},
  };
  for (const Case& c : cases) {
    const Message* found = nullptr;
    for (const Message& m : messages)
      if (m.topic.find(std::string("/") + c.object + "/") != std::string::npos) found = &m;
    ASSERT_NE(found, nullptr) << c.object;
    auto doc = nlohmann::json::parse(found->payload);
    auto field = [&](const char* key) { return doc.contains(key) ? doc[key].get<std::string>() : std::string(); };
    EXPECT_EQ(field("device_class"), c.deviceClass) << c.object;
    EXPECT_EQ(field("unit_of_measurement"), c.unit) << c.object;
    EXPECT_EQ(field("state_class"), c.stateClass) << c.object;
  }
  auto doc = nlohmann::json::parse(messages.back().payload);
  EXPECT_EQ(doc["payload_on"], "ON");
  EXPECT_EQ(doc["payload_off"], "OFF");
}

TEST(Discovery, AnEmptyCurrencyGivesNoUnitAndAnyNameStaysValidJson) {
  for (const Message& m : DiscoveryMessages("x", TopicsOf("x"), "")) {
    auto doc = nlohmann::json::parse(m.payload);
    if (doc.value("device_class", "") == "monetary") {
      EXPECT_FALSE(doc.contains("unit_of_measurement")) << m.topic;
    }
  }
  std::string odd = "caf\xc3\xa9 \"q\" \xff";
  auto messages = DiscoveryMessages(odd, TopicsOf(odd), "\"$");
  auto doc = nlohmann::json::parse(messages.front().payload);
  EXPECT_EQ(doc["device"]["name"], "Norvane caf\xc3\xa9 \"q\" \xef\xbf\xbd");
  EXPECT_EQ(doc["device"]["identifiers"][0], TopicsOf(odd).node);
}

}  // namespace
}  // namespace mqtt
