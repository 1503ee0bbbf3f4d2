// The feed from the meter's figures to the MQTT client.
#include "host/mqtt/feed.h"

#include "ce/time.h"
#include "host/common/today_screen.h"
#include "host/mqtt/client.h"
#include "host/mqtt/payloads.h"

namespace mqtt {
namespace {

bool g_prepared = false;
bool g_running = false;
ClientSetup g_setup;

}  // namespace

bool PrepareFeed(const std::string& url, const std::string& authFile, const std::string& connection,
                 std::string* error) {
  ClientSetup setup;
  if (!ParseBrokerUrl(url, &setup.broker, error)) return false;
  if (!authFile.empty() && !ReadAuthFile(authFile, &setup.credentials, error)) return false;
  setup.connection = connection;
  g_setup = setup;
  g_prepared = true;
  return true;
}

bool StartFeed(std::string* error) {
  if (!g_prepared) return true;
  g_running = StartClient(g_setup, error);
  g_setup.credentials = {};  // the client keeps its own copy
  return g_running;
}

void FeedSavedFigures(const figures::Figures& f, const MeterStateRecord& rec) {
  const ItemApi* api = today::LoadedLibrary().api;
  if (!g_running || !api) return;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  Forecast forecast = api->ComputeForecast(api->ForecastInputOf(rec, now));
  static char state[kStateBytes];  // the meter's thread only
  size_t length = FormatState(StateOf(f, forecast), state, sizeof state);
  HandState(state, length, f.currency.c_str());
}

SavedFiguresListener FeedListener() { return g_running ? FeedSavedFigures : nullptr; }

void StopFeed() {
  if (g_running) StopClient();
  g_running = false;
}

}  // namespace mqtt
