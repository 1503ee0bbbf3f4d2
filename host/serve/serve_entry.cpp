// The server library's entry: the front, the routes, the signals.
#include "host/serve/serve_entry.h"

#include <signal.h>

#include <thread>

#include "host/serve/http_front.h"
#include "host/serve/routes.h"

extern "C" __attribute__((visibility("default"))) int NorvaneServe(const serve::ServeRequest* request, std::string* error) {
  // The signals are waited for by this thread alone; the workers made
  // below inherit the blocked set.
  sigset_t stop;
  sigemptyset(&stop);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, s);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  serve::Front front;
  serve::AddRoutes(front, request->source, request->token);
  if (!front.Bind(request->address, request->port, error)) return 1;
  if (request->listening) request->listening(front.port());
  std::thread server([&front] { front.Run(); });
  int got = 0;
  sigwait(&stop, &got);
  front.Stop();
  server.join();
  return 0;
}
