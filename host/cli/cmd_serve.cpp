// norvane serve [--port N] [--listen ADDR[:PORT] --token-file FILE]: a
// read-only web page of every connection's figures, limits, forecast,
// history charts and sessions, with the JSON API it reads. On 127.0.0.1
// unless told otherwise; beyond this machine only behind a token.
#include <dlfcn.h>

#include <cstdio>

#include "host/cli/commands.h"
#include "host/cli/library_path.h"
#include "host/cli/serve_source.h"
#include "host/serve/listen_address.h"
#include "host/serve/serve_entry.h"
#include "host/serve/token.h"

#ifndef NORVANE_SERVE_LIBRARY_PATH
#define NORVANE_SERVE_LIBRARY_PATH ""
#endif
#ifndef NORVANE_INSTALLED_SERVE_LIBRARY
#define NORVANE_INSTALLED_SERVE_LIBRARY ""
#endif

namespace cli {
namespace {

inline constexpr int kDefaultPort = 8642;

struct ServeOptions {
  int port = kDefaultPort;
  std::string listen;     // ADDR[:PORT]; empty: 127.0.0.1
  std::string tokenFile;
};

std::string Url(const std::string& address, int port) {
  bool six = address.find(':') != std::string::npos;
  return "http://" + (six ? "[" + address + "]" : address) + ":" + std::to_string(port) + "/";
}

int RunServe(const Globals& g, const ServeOptions& o) {
  std::string address = "127.0.0.1", token, error;
  int port = o.port;
  if (!o.listen.empty() && !serve::SplitListen(o.listen, &address, &port))
    return UsageError("--listen needs ADDR[:PORT] with a numeric address ([ADDR]:PORT for IPv6), not \"" +
                      o.listen + "\"");
  if (!serve::Loopback(address)) {
    std::fprintf(stderr,
                 "norvane: warning: serving on %s, beyond this machine: whoever can reach it and holds the token "
                 "sees the figures, over plain HTTP\n",
                 address.c_str());
    if (o.tokenFile.empty()) return UsageError("--listen beyond this machine needs --token-file FILE");
  }
  if (!o.tokenFile.empty() && !serve::ReadTokenFile(o.tokenFile, &token, &error)) return Fail(error);
  // The server library: installed beside the item's, else the build's.
  std::string built = NORVANE_SERVE_LIBRARY_PATH;
  std::string path = LibraryPath(NORVANE_INSTALLED_SERVE_LIBRARY, built.empty() ? serve::kServeLibrary : built);
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto entry = library ? reinterpret_cast<serve::ServeEntry>(dlsym(library, serve::kServeEntrySymbol)) : nullptr;
  if (!entry) {
    const char* why = dlerror();
    return Fail("the web server's library cannot be loaded: " + std::string(why ? why : path));
  }
  serve::ServeRequest request;
  request.source = FolderSource(g);
  request.address = address, request.port = port, request.token = token;
  request.listening = [&address](int bound) {
    std::printf("norvane serve: %s\n", Url(address, bound).c_str());
    std::fflush(stdout);
  };
  if (entry(&request, &error) != 0) return Fail(error);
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
