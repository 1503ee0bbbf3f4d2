// Parsing of the --mqtt address.
#include "host/mqtt/broker_url.h"

#include <charconv>

namespace mqtt {
namespace {

constexpr const char kScheme[] = "mqtt://";

bool HostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

bool ParsePort(const std::string& text, int* port) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535)
    return false;
  *port = int(value);
  return true;
}

}  // namespace

bool ParseBrokerUrl(const std::string& text, BrokerUrl* url, std::string* error) {
  const std::string usage = "--mqtt takes mqtt://HOST[:PORT]";
  if (text.rfind("mqtts://", 0) == 0) {
    *error = "--mqtt: TLS (mqtts://) is not supported; use mqtt://HOST[:PORT] on a trusted network";
    return false;
  }
  if (text.rfind(kScheme, 0) != 0) {
    *error = usage + ", not \"" + text + "\"";
    return false;
  }
  std::string rest = text.substr(sizeof kScheme - 1);
  if (!rest.empty() && rest.back() == '/') rest.pop_back();  // mqtt://host:1883/ as some write it
  if (rest.find('@') != std::string::npos) {
    *error = "--mqtt: no user or password in the address; put them in a file given with --mqtt-auth";
    return false;
  }
  std::string host, port;
  bool portGiven = false;
  if (!rest.empty() && rest[0] == '[') {
    size_t close = rest.find(']');
    if (close == std::string::npos || close == 1) {
      *error = usage + ": an IPv6 address goes in brackets, [ADDRESS]";
      return false;
    }
    host = rest.substr(1, close - 1);
    for (char c : host) {
      bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex && c != ':' && c != '.') {
        *error = usage + ": \"" + host + "\" is no IPv6 address";
        return false;
      }
    }
    std::string after = rest.substr(close + 1);
    if (!after.empty() && after[0] != ':') {
      *error = usage + ", not \"" + text + "\"";
      return false;
    }
    portGiven = !after.empty();
    if (portGiven) port = after.substr(1);
  } else {
    size_t colon = rest.find(':');
    host = rest.substr(0, colon);
    portGiven = colon != std::string::npos;
    if (portGiven) port = rest.substr(colon + 1);
    for (char c : host) {
      if (!HostChar(c)) {
        *error = usage + ": \"" + host + "\" is no host name or address";
        return false;
      }
    }
  }
  if (host.empty()) {
    *error = usage + ": the host is missing";
    return false;
  }
  url->host = host;
  url->port = kDefaultPort;
  if (portGiven && !ParsePort(port, &url->port)) {
    *error = "--mqtt: the port is a number from 1 to 65535, not \"" + port + "\"";
    return false;
  }
  return true;
}

}  // namespace mqtt
