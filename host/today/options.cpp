// Parsing of norvane-today's command line: CLI11 for the syntax, the checks
// of each value here.
#include "host/today/options.h"

#include "host/common/connections.h"
#include "host/common/device_home.h"

#include <charconv>
#include <cstdlib>

#include "host/common/cli_parse.h"
#include "host/mqtt/broker_url.h"

namespace today {

const char kTodayUsage[] =
    "usage: norvane-today [options]\n"
    "  --headless          no window: print the item's line of text at every paint\n"
    "                      (the default when there is no display)\n"
    "  --format FORMAT     headless output: text (the item's line, the default) or\n"
    "                      json (one status-bar object per paint; implies --headless)\n"
    "  --quiet             headless, without a line per paint: only the notices, on\n"
    "                      standard error (for a service's journal)\n"
    "  --metrics-dir DIR   write norvane.prom (Prometheus text format) into DIR at\n"
    "                      every counter save\n"
    "  --mqtt URL          publish the figures for Home Assistant to the MQTT broker\n"
    "                      at URL, mqtt://HOST[:PORT] (discovery, states at every\n"
    "                      counter save, availability)\n"
    "  --mqtt-auth FILE    the broker's user and password: one line user:password in\n"
    "                      FILE, which only its owner may read\n"
    "  --root DIR          device folder (default $XDG_DATA_HOME/norvane/device,\n"
    "                      else ~/.local/share/norvane/device)\n"
    "  --connection NAME   meter the connection NAME (its folder in the data folder;\n"
    "                      made by norvane connection add; default: \"default\")\n"
    "  --screen WxH        screen size: 240x320 or 480x640 (default 240x320)\n"
    "  --zoom N            window: show each screen pixel N x N (1 to 8; default: the\n"
    "                      largest that fits 80% of the display's height)\n"
    "  --replay FILE       window: play the timed window events of FILE (for tests)\n"
    "  --simulated         run on the simulated device with an empty scripted network\n"
    "  --debug             copy the debug output to standard error\n"
    "  --once              stop after the first paint of the item\n"
    "  --ticks N           stop after N paints of the item\n"
    "  --library PATH      the item library to list on the Today screen\n"
    "  --version           the program's version\n"
    "  --help              this text\n";

namespace {

// The whole text must be digits: from_chars takes no leading space or plus sign, and a minus fails
// for an unsigned type. "12x" stops before the end, 0 fails the last test and a number beyond 64
// bits sets ec. *value may already be written when the answer is false.
bool ParseCount(const std::string& text, uint64_t* value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size() && *value > 0;
}

// The options with values, as given (empty when absent).
struct RawValues {
  std::string ticks, root, connection, zoom, replay, library, screen, format, metrics, mqtt, mqttAuth;
};

void Declare(CLI::App& app, TodayOptions* o, RawValues* raw, bool* once) {
  app.set_help_flag();
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_flag("--help,-h", o->help);
  app.add_flag("--version", o->version);
  app.add_flag("--headless", o->headless);
  app.add_flag("--quiet", o->quiet);
  app.add_flag("--simulated", o->simulated);
  app.add_flag("--debug", o->debug);
  app.add_flag("--once", *once);
  app.add_option("--ticks", raw->ticks);
  app.add_option("--root", raw->root);
  app.add_option("--connection", raw->connection);
  app.add_option("--zoom", raw->zoom);
  app.add_option("--replay", raw->replay);
  app.add_option("--library", raw->library);
  app.add_option("--screen", raw->screen);
  app.add_option("--format", raw->format);
  app.add_option("--metrics-dir", raw->metrics);
  app.add_option("--mqtt", raw->mqtt);
  app.add_option("--mqtt-auth", raw->mqttAuth);
}

// --mqtt's address and --mqtt-auth, which goes with it (the file itself is
// read at the start, before the device folder is locked).
bool CheckMqtt(const CLI::App& app, const RawValues& raw, TodayOptions* o, std::string* error) {
  mqtt::BrokerUrl broker;
  if (app.count("--mqtt") && !mqtt::ParseBrokerUrl(raw.mqtt, &broker, error)) return false;
  if (app.count("--mqtt-auth") && !app.count("--mqtt")) {
    *error = "--mqtt-auth goes with --mqtt URL";
    return false;
  }
  if (app.count("--mqtt-auth") && raw.mqttAuth.empty()) {
    *error = "--mqtt-auth needs a file";
    return false;
  }
  o->mqtt = raw.mqtt;
  o->mqttAuth = raw.mqttAuth;
  return true;
}

bool CheckValues(const CLI::App& app, const RawValues& raw, TodayOptions* o, std::string* error) {
  auto given = [&](const char* name) { return app.count(name) > 0; };
  if (given("--ticks") && !ParseCount(raw.ticks, &o->paints)) {
    *error = "--ticks needs a positive count, not \"" + raw.ticks + "\"";
    return false;
  }
  if (given("--root") && raw.root.empty()) {
    *error = "--root needs a folder";
    return false;
  }
  o->root = raw.root;
  if (given("--connection") && !ValidConnectionName(raw.connection, error)) return false;
  if (given("--connection") && given("--root")) {
    *error = "--root and --connection both name the device folder; give one";
    return false;
  }
  o->connection = raw.connection;
  if (given("--zoom")) {
    uint64_t zoom = 0;
    if (!ParseCount(raw.zoom, &zoom) || zoom > 8) {
      *error = "--zoom needs a whole number from 1 to 8, not \"" + raw.zoom + "\"";
      return false;
    }
    o->zoom = int(zoom);
  }
  if (given("--replay") && raw.replay.empty()) {
    *error = "--replay needs a file";
    return false;
  }
  o->replay = raw.replay;
  o->library = raw.library;
  if (given("--screen")) {
    if (raw.screen == "240x320") {
      o->width = 240, o->height = 320;
    } else if (raw.screen == "480x640") {
      o->width = 480, o->height = 640;
    } else {
      *error = "--screen is 240x320 or 480x640, not \"" + raw.screen + "\"";
      return false;
    }
  }
  if (given("--format") && raw.format != "text" && raw.format != "json") {
    *error = "--format is text or json, not \"" + raw.format + "\"";
    return false;
  }
  o->json = raw.format == "json";
  if (o->quiet && given("--format")) {
    *error = "--quiet prints no lines, so it takes no --format";
    return false;
  }
  if (o->json || o->quiet) o->headless = true;  // the objects are for a status bar, not beside a window
  if (given("--metrics-dir") && raw.metrics.empty()) {
    *error = "--metrics-dir needs a folder";
    return false;
  }
  o->metricsDir = raw.metrics;
  return CheckMqtt(app, raw, o, error);
}

}  // namespace

bool ParseTodayOptions(const std::vector<std::string>& args, TodayOptions* options, std::string* error) {
  CLI::App app("norvane-today");
  RawValues raw;
  bool once = false;
  Declare(app, options, &raw, &once);
  if (!ParseCommandLine(app, args, error)) return false;
  // Done before CheckValues, so a --ticks count replaces it: "--once --ticks 5" stops after 5
  // paints, in whichever order they are given.
  if (once) options->paints = 1;
  return CheckValues(app, raw, options, error);
}

// The reason for a failure is dropped; callers that need to report it use DefaultDeviceFolder
// directly.
std::string DefaultRoot() {
  std::string root, error;
  return DefaultDeviceFolder(&root, &error) ? root : std::string();
}

}  // namespace today
