// Topic names from connection names.
#include "host/mqtt/topics.h"

#include <cstdint>
#include <cstdio>

namespace mqtt {
namespace {

constexpr size_t kLongestLevel = 64;

bool Kept(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

uint32_t Fnv1a(const std::string& text) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

}  // namespace

std::string TopicLevel(const std::string& name) {
  std::string level;
  bool changed = name.empty() || name.size() > kLongestLevel;
  for (unsigned char c : name.substr(0, kLongestLevel)) {
    level += Kept(c) ? char(c) : '_';
    changed = changed || !Kept(c);
  }
  if (!changed) return level;
  char tail[16];
  std::snprintf(tail, sizeof tail, "_%08x", unsigned(Fnv1a(name)));
  return level + tail;
}

Topics TopicsOf(const std::string& connection) {
  std::string level = TopicLevel(connection);
  return {"norvane_" + level, "norvane/" + level + "/state", "norvane/" + level + "/availability"};
}

std::string DiscoveryTopic(const char* component, const std::string& node, const char* object) {
  return std::string("homeassistant/") + component + "/" + node + "/" + object + "/config";
}

}  // namespace mqtt
