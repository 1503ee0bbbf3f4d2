// Reading the address the server listens on.
#include "host/serve/listen_address.h"

#include <arpa/inet.h>

namespace serve {

bool SplitListen(const std::string& text, std::string* address, int* port) {
  std::string portText;
  bool hasPort = false;
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) return false;
    *address = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return false;
      hasPort = true;
      portText = text.substr(close + 2);
    }
  } else if (text.find(':') != text.rfind(':')) {
    *address = text;  // IPv6 without a port
  } else {
    size_t colon = text.find(':');
    *address = text.substr(0, colon);
    hasPort = colon != std::string::npos;
    if (hasPort) portText = text.substr(colon + 1);
  }
  if (hasPort) {
    if (portText.empty() || portText.size() > 5) return false;
    if (portText.find_first_not_of("0123456789") != std::string::npos) return false;
    *port = std::stoi(portText);
    if (*port > 65535) return false;
  }
  in6_addr any6;
  in_addr any4;
  return inet_pton(AF_INET, address->c_str(), &any4) == 1 || inet_pton(AF_INET6, address->c_str(), &any6) == 1;
}

bool Loopback(const std::string& address) {
  in_addr a4;
  in6_addr a6;
  if (inet_pton(AF_INET, address.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  if (inet_pton(AF_INET6, address.c_str(), &a6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&a6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127;
}

}  // namespace serve
