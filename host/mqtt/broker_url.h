// The broker's address as norvane-today's --mqtt takes it:
// mqtt://HOST[:PORT], HOST a name, an IPv4 address or an IPv6 address in
// brackets, PORT 1 to 65535 (default 1883). No user or password in it: they
// come from the --mqtt-auth file only, so they never stand on a command line.
#pragma once

#include <string>

namespace mqtt {

constexpr int kDefaultPort = 1883;

struct BrokerUrl {
  std::string host;  // as given, without the brackets of an IPv6 address
  int port = kDefaultPort;
};

// False with a message that names what is wrong (never repeating a
// password that was put into the address by mistake).
bool ParseBrokerUrl(const std::string& text, BrokerUrl* url, std::string* error);

}  // namespace mqtt
