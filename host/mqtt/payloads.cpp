// The discovery configurations and the state object, from one table of
// entities so that each value template names a figure the state holds.
#include "host/mqtt/payloads.h"

#include <cinttypes>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace mqtt {
namespace {

enum class Kind { Traffic, Cost, Share, ForecastTraffic, ForecastCost, Session };

struct Entity {
  const char* object;  // its key in the state, the end of its unique_id
  const char* name;
  Kind kind;
  int period;  // figures::kDay ... kTotal where the kind has one
};

constexpr Entity kEntities[] = {
    {"day_traffic", "Day traffic", Kind::Traffic, figures::kDay},
    {"month_traffic", "Month traffic", Kind::Traffic, figures::kMonth},
    {"total_traffic", "Total traffic", Kind::Traffic, figures::kTotal},
    {"day_cost", "Day cost", Kind::Cost, figures::kDay},
    {"month_cost", "Month cost", Kind::Cost, figures::kMonth},
    {"total_cost", "Total cost", Kind::Cost, figures::kTotal},
    {"day_limit_used", "Day limit used", Kind::Share, figures::kDay},
    {"month_limit_used", "Month limit used", Kind::Share, figures::kMonth},
    {"total_limit_used", "Total limit used", Kind::Share, figures::kTotal},
    {"forecast_traffic", "Month traffic forecast", Kind::ForecastTraffic, figures::kMonth},
    {"forecast_cost", "Month cost forecast", Kind::ForecastCost, figures::kMonth},
    {"session", "Session", Kind::Session, figures::kSession},
};

// Cents as currency units, exactly: "-0.05", "12.30".
void MoneyText(int64_t cents, char* out, size_t size) {
  uint64_t magnitude = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
  std::snprintf(out, size, "%s%" PRIu64 ".%02" PRIu64, cents < 0 ? "-" : "", magnitude / 100, magnitude % 100);
}

void ValueText(const Entity& e, const StateFigures& s, char* out, size_t size) {
  switch (e.kind) {
    case Kind::Traffic: std::snprintf(out, size, "%" PRId64, s.trafficKB[e.period]); return;
    case Kind::Cost: MoneyText(s.cents[e.period], out, size); return;
    case Kind::Share:
      if (s.limitSet[e.period]) std::snprintf(out, size, "%.1f", s.limitShare[e.period] * 100);
      else std::snprintf(out, size, "null");
      return;
    case Kind::ForecastTraffic:
      if (s.forecastValid) std::snprintf(out, size, "%" PRId64, s.forecastKB);
      else std::snprintf(out, size, "null");
      return;
    case Kind::ForecastCost:
      if (s.forecastValid) MoneyText(s.forecastCents, out, size);
      else std::snprintf(out, size, "null");
      return;
    case Kind::Session: std::snprintf(out, size, "\"%s\"", s.session ? "ON" : "OFF"); return;
  }
}

// Home Assistant's data_size, monetary and the share: the state class only
// where its statistics read the figure right (monetary takes "total" alone,
// and a day's or month's cost falling to 0 at its end would read as money
// given back).
void AddKind(nlohmann::json& doc, const Entity& e, const std::string& currency) {
  switch (e.kind) {
    case Kind::Traffic:
    case Kind::ForecastTraffic:
      doc["device_class"] = "data_size";
      doc["unit_of_measurement"] = "KiB";
      doc["state_class"] = e.kind == Kind::Traffic ? "total_increasing" : "measurement";
      return;
    case Kind::Cost:
    case Kind::ForecastCost:
      doc["device_class"] = "monetary";
      if (!currency.empty()) doc["unit_of_measurement"] = currency;
      if (e.kind == Kind::Cost && e.period == figures::kTotal) doc["state_class"] = "total";
      return;
    case Kind::Share:
      doc["unit_of_measurement"] = "%";
      doc["state_class"] = "measurement";
      doc["icon"] = "mdi:gauge";
      return;
    case Kind::Session:
      doc["device_class"] = "connectivity";
      doc["payload_on"] = "ON";
      doc["payload_off"] = "OFF";
      return;
  }
}

}  // namespace

StateFigures StateOf(const figures::Figures& f, const Forecast& forecast) {
  StateFigures s;
  for (int p = figures::kDay; p < figures::kPeriodCount; ++p) {
    s.trafficKB[p] = f.periods[p].inKB + f.periods[p].outKB;
    s.cents[p] = f.periods[p].cents;
    s.limitSet[p] = f.limits[p].set;
    s.limitShare[p] = f.limits[p].fraction;
  }
  s.session = f.running;
  s.forecastValid = forecast.valid;
  s.forecastKB = forecast.estimateKilobytes;
  s.forecastCents = forecast.estimateCents;
  return s;
}

size_t FormatState(const StateFigures& s, char* out, size_t size) {
  size_t used = 0;
  auto put = [&](const char* text) {
    for (; *text && used + 1 < size; ++text) out[used++] = *text;
    return *text == '\0';
  };
  bool fits = size > 0 && put("{");
  for (const Entity& e : kEntities) {
    char value[48];
    ValueText(e, s, value, sizeof value);
    fits = fits && put(&e == kEntities ? "\"" : ",\"") && put(e.object) && put("\":") && put(value);
  }
  fits = fits && put("}");
  if (size > 0) out[fits ? used : 0] = '\0';
  return fits ? used : 0;
}

std::vector<Message> DiscoveryMessages(const std::string& connection, const Topics& topics,
                                       const std::string& currency) {
  const nlohmann::json device = {{"identifiers", {topics.node}},
                                 {"name", "Norvane " + connection},
                                 {"manufacturer", "Norvane"},
                                 {"model", "norvane-today"},
                                 {"sw_version", NORVANE_VERSION}};
  std::vector<Message> messages;
  for (const Entity& e : kEntities) {
    std::string id = topics.node + "_" + e.object;
    nlohmann::json doc = {{"name", e.name},
                          {"unique_id", id},
                          {"object_id", id},
                          {"state_topic", topics.state},
                          {"value_template", std::string("{{ value_json.") + e.object + " }}"},
                          {"availability_topic", topics.availability},
                          {"payload_available", "online"},
                          {"payload_not_available", "offline"},
                          {"device", device}};
    AddKind(doc, e, currency);
    const char* component = e.kind == Kind::Session ? "binary_sensor" : "sensor";
    // A name that is not UTF-8 (a folder's) is shown with U+FFFD, not refused.
    messages.push_back({DiscoveryTopic(component, topics.node, e.object),
                        doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
  }
  return messages;
}

}  // namespace mqtt
