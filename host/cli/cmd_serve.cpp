// norvane serve [--port N] [--listen ADDR[:PORT] --token-file FILE]: a
// read-only web page of every connection's figures, limits, forecast,
// history charts and sessions, with the JSON API it reads. On 127.0.0.1
// unless told otherwise; beyond this machine only behind a token.
#include <arpa/inet.h>
#include <signal.h>

#include <cstdio>
#include <thread>

#include "host/cli/commands.h"
#include "host/cli/serve_source.h"
#include "host/serve/http_front.h"
#include "host/serve/routes.h"
#include "host/serve/token.h"

namespace cli {
namespace {

inline constexpr int kDefaultPort = 8642;

struct ServeOptions {
  int port = kDefaultPort;
  std::string listen;     // ADDR[:PORT]; empty: 127.0.0.1
  std::string tokenFile;
};

// ADDR[:PORT] with ADDR an IPv4 address, or an IPv6 one in brackets when a
// port follows ([::]:8080); false for anything else.
bool SplitListen(const std::string& text, std::string* address, int* port) {
  std::string portText;
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) return false;
    *address = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return false;
      portText = text.substr(close + 2);
    }
  } else if (text.find(':') != text.rfind(':')) {
    *address = text;  // IPv6 without a port
  } else {
    size_t colon = text.find(':');
    *address = text.substr(0, colon);
    if (colon != std::string::npos) portText = text.substr(colon + 1);
  }
  if (!portText.empty()) {
    if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) return false;
    *port = std::stoi(portText);
    if (*port > 65535) return false;
  }
  in6_addr any6;
  in_addr any4;
  return inet_pton(AF_INET, address->c_str(), &any4) == 1 || inet_pton(AF_INET6, address->c_str(), &any6) == 1;
}

// 127.0.0.0/8, ::1 and IPv4-mapped loopback: this machine only.
bool Loopback(const std::string& address) {
  in_addr a4;
  in6_addr a6;
  if (inet_pton(AF_INET, address.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  if (inet_pton(AF_INET6, address.c_str(), &a6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&a6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127;
}

std::string Url(const std::string& address, int port) {
  bool six = address.find(':') != std::string::npos;
  return "http://" + (six ? "[" + address + "]" : address) + ":" + std::to_string(port) + "/";
}

int RunServe(const Globals& g, const ServeOptions& o) {
  std::string address = "127.0.0.1", token, error;
  int port = o.port;
  if (!o.listen.empty() && !SplitListen(o.listen, &address, &port))
    return UsageError("--listen needs ADDR[:PORT] with a numeric address ([ADDR]:PORT for IPv6), not \"" +
                      o.listen + "\"");
  if (!Loopback(address)) {
    std::fprintf(stderr,
                 "norvane: warning: serving on %s, beyond this machine: whoever can reach it and holds the token "
                 "sees the figures, over plain HTTP\n",
                 address.c_str());
    if (o.tokenFile.empty()) return UsageError("--listen beyond this machine needs --token-file FILE");
  }
  if (!o.tokenFile.empty() && !serve::ReadTokenFile(o.tokenFile, &token, &error)) return Fail(error);
  // The signals are waited for by this thread alone; the workers made
  // below inherit the blocked set.
  sigset_t stop;
  sigemptyset(&stop);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, s);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  serve::Front front;
  serve::AddRoutes(front, FolderSource(g), token);
  if (!front.Bind(address, port, &error)) return Fail(error);
  std::printf("norvane serve: %s\n", Url(address, front.port()).c_str());
  std::fflush(stdout);
  std::thread server([&front] { front.Run(); });
  int got = 0;
  sigwait(&stop, &got);
  front.Stop();
  server.join();
  return 0;
}

}  // namespace

void AddServeCommand(CLI::App& app, const Globals& globals, Action* run) {
  auto o = std::make_shared<ServeOptions>();
  CLI::App* cmd = app.add_subcommand("serve", "a read-only web page of every connection, with a JSON API");
  cmd->add_option("--port", o->port, "the port on 127.0.0.1 (default 8642; 0: any free one)")
      ->check(CLI::Range(0, 65535))
      ->type_name("N");
  cmd->add_option("--listen", o->listen, "listen on another address (needs --token-file beyond this machine)")
      ->type_name("ADDR[:PORT]");
  cmd->add_option("--token-file", o->tokenFile, "ask every request for the token in FILE")->type_name("FILE");
  cmd->callback([=, &globals] { *run = [=, &globals] { return RunServe(globals, *o); }; });
}

}  // namespace cli
