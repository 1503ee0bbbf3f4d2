// The address `norvane serve --listen` takes, and whether it stays on this
// machine.
#pragma once

#include <string>

namespace serve {

// ADDR[:PORT] with ADDR a numeric IPv4 address, or an IPv6 one (in
// brackets when a port follows: [::]:8080); *port is left alone without a
// port. False for anything else.
bool SplitListen(const std::string& text, std::string* address, int* port);
// True for 127.0.0.0/8, ::1 and IPv4-mapped loopback: this machine only.
bool Loopback(const std::string& address);

}  // namespace serve
