// The MQTT topics of one metered connection. A connection's name becomes
// one topic level that brokers and Home Assistant both take: letters,
// digits, '-' and '_' stay; any other byte (the wildcards + and #, the
// level separator /, blanks, control and non-ASCII bytes) becomes '_', and
// a name that had to change, or was longer than 64 bytes, gets '_' and
// eight hex digits of a hash of the whole name, so two folders whose names
// differ only there keep topics of their own.
#pragma once

#include <string>

namespace mqtt {

// The topic level of connection `name` ("default" stays "default").
std::string TopicLevel(const std::string& name);

struct Topics {
  std::string node;          // norvane_LEVEL: the device's id, the prefix of every unique_id
  std::string state;         // norvane/LEVEL/state: the figures, one JSON object
  std::string availability;  // norvane/LEVEL/availability: "online", "offline" (the last will)
};
Topics TopicsOf(const std::string& connection);

// The discovery topic of one entity: homeassistant/COMPONENT/NODE/OBJECT/config.
std::string DiscoveryTopic(const char* component, const std::string& node, const char* object);

}  // namespace mqtt
