// The web server as a library that `norvane serve` loads when it serves:
// the other commands start without mapping the HTTP library and what it
// needs (TLS, compression). Only its entry is exported.
#pragma once

#include <functional>
#include <string>

#include "host/serve/source.h"

namespace serve {

struct ServeRequest {
  Source source;
  std::string address;  // numeric IPv4 or IPv6
  int port = 0;         // 0: any free one
  std::string token;    // empty: none asked for
  std::function<void(int port)> listening;  // once bound, with the port
};

// Serves until SIGINT, SIGTERM or SIGHUP (blocked in the calling thread and
// every thread it makes, waited for there): 0 then; 1 with *error when it
// cannot listen.
using ServeEntry = int (*)(const ServeRequest* request, std::string* error);
inline constexpr const char* kServeEntrySymbol = "NorvaneServe";
inline constexpr const char* kServeLibrary = "libnorvane_serve.so";

}  // namespace serve
