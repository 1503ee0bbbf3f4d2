// Parsing of norvane-today's command line.
#include "host/today/options.h"

#include "host/common/device_home.h"

#include <charconv>
#include <cstdlib>

namespace today {

const char kTodayUsage[] =
    "usage: norvane-today [options]\n"
    "  --headless          no window: print the item's line of text at every paint\n"
    "                      (the default when there is no display)\n"
    "  --root DIR          device folder (default $XDG_DATA_HOME/norvane/device,\n"
    "                      else ~/.local/share/norvane/device)\n"
    "  --screen WxH        screen size: 240x320 or 480x640 (default 240x320)\n"
    "  --zoom N            window: show each screen pixel N x N (1 to 8; default: the\n"
    "                      largest that fits 80% of the display's height)\n"
    "  --replay FILE       window: play the timed window events of FILE (for tests)\n"
    "  --simulated         run on the simulated device with an empty scripted network\n"
    "  --debug             copy the debug output to standard error\n"
    "  --once              stop after the first paint of the item\n"
    "  --ticks N           stop after N paints of the item\n"
    "  --library PATH      the item library to list on the Today screen\n"
    "  --help              this text\n";

namespace {

bool ParseCount(const std::string& text, uint64_t* value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size() && *value > 0;
}

}  // namespace

bool ParseTodayOptions(const std::vector<std::string>& args, TodayOptions* options, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      options->headless = true;
    } else if (a == "--simulated") {
      options->simulated = true;
    } else if (a == "--debug") {
      options->debug = true;
    } else if (a == "--help" || a == "-h") {
      options->help = true;
    } else if (a == "--once") {
      options->paints = 1;
    } else if (a == "--ticks") {
      if (!value(&v)) return false;
      if (!ParseCount(v, &options->paints)) {
        *error = "--ticks needs a positive count, not \"" + v + "\"";
        return false;
      }
    } else if (a == "--root") {
      if (!value(&options->root)) return false;
      if (options->root.empty()) {
        *error = "--root needs a folder";
        return false;
      }
    } else if (a == "--zoom") {
      if (!value(&v)) return false;
      uint64_t zoom = 0;
      if (!ParseCount(v, &zoom) || zoom > 8) {
        *error = "--zoom needs a whole number from 1 to 8, not \"" + v + "\"";
        return false;
      }
      options->zoom = int(zoom);
    } else if (a == "--replay") {
      if (!value(&options->replay)) return false;
      if (options->replay.empty()) {
        *error = "--replay needs a file";
        return false;
      }
    } else if (a == "--library") {
      if (!value(&options->library)) return false;
    } else if (a == "--screen") {
      if (!value(&v)) return false;
      if (v == "240x320") {
        options->width = 240, options->height = 320;
      } else if (v == "480x640") {
        options->width = 480, options->height = 640;
      } else {
        *error = "--screen is 240x320 or 480x640, not \"" + v + "\"";
        return false;
      }
    } else {
      *error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  return true;
}

std::string DefaultRoot() {
  std::string root, error;
  return DefaultDeviceFolder(&root, &error) ? root : std::string();
}

}  // namespace today
