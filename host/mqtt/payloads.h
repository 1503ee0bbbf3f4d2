// What norvane-today publishes for Home Assistant: the discovery
// configuration of each entity (retained, so Home Assistant finds them
// whenever it starts) and the state, one JSON object with every figure of
// the connection that the entities' value templates read. The state is
// formatted into a caller's buffer, without the heap, since it is made at
// every counter save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "accounting/forecast.h"
#include "host/figures/figures.h"
#include "host/mqtt/topics.h"

namespace mqtt {

// The figures of one state message.
struct StateFigures {
  int64_t trafficKB[figures::kPeriodCount] = {};  // in + out, kilobytes of 1024 bytes (kSession unused)
  int64_t cents[figures::kPeriodCount] = {};
  bool limitSet[figures::kPeriodCount] = {};
  double limitShare[figures::kPeriodCount] = {};  // used / limit; past 1 when over it
  bool session = false;                           // a session is being accounted
  bool forecastValid = false;
  int64_t forecastKB = 0;  // the billing month's estimate at its end
  int64_t forecastCents = 0;
};

StateFigures StateOf(const figures::Figures& f, const Forecast& forecast);

// Room enough for every figure at its widest.
constexpr size_t kStateBytes = 1024;
// Writes the state object into out[0..size) with its terminator: its
// length, 0 when it did not fit. Money in currency units with two decimals,
// traffic in KiB, limit shares in percent with one decimal (null for a
// limit that is off), the session "ON" or "OFF".
size_t FormatState(const StateFigures& s, char* out, size_t size);

struct Message {
  std::string topic;
  std::string payload;
};
// The discovery configurations of the connection: its device (named after
// the connection), an entity per figure of the state, each with a unique_id
// of the connection and the figure, the state and availability topics.
// Money in `currency` (no unit when it is empty).
std::vector<Message> DiscoveryMessages(const std::string& connection, const Topics& topics,
                                       const std::string& currency);

}  // namespace mqtt
