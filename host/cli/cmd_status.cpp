// norvane status [--json | --prometheus]: the watched interface, whether a
// session runs, the period figures and the limits.
#include <cstdio>

#include "host/cli/commands.h"
#include "host/cli/device_folder.h"
#include "host/cli/session_probe.h"
#include "host/figures/figures.h"
#include "host/figures/figures_json.h"
#include "host/figures/prometheus.h"
#include "host/figures/waybar.h"

namespace cli {
namespace {

struct StatusOptions {
  bool json = false;
  bool prometheus = false;
};

// What status reports, gathered before any output form is chosen, so that
// a further section joins all three forms in one place.
struct StatusReport {
  figures::Figures figures;
};

bool GatherReport(const std::string& root, StatusReport* report, std::string* error) {
  DeviceFolder device;
  if (!device.OpenCopy(root, error)) return false;
  report->figures = figures::ReadFigures();
  report->figures.running = SessionRunning(device.root(), report->figures.interface);
  return true;
}

void PrintText(const StatusReport& r) {
  const figures::Figures& f = r.figures;
  std::printf("Interface: %s (%s)\n", f.interface.empty() ? "none set" : f.interface.c_str(),
              f.running ? "session running" : "no session");
  std::printf("%s\n", figures::FiguresSummary(f).c_str());
  if (f.running) std::printf("(day, month and total include the running session as of its last save)\n");
}

nlohmann::json ReportJson(const StatusReport& r) { return figures::FiguresJson(r.figures); }

int RunStatus(const Globals& g, const StatusOptions& o) {
  StatusReport report;
  std::string error;
  if (!GatherReport(g.root, &report, &error)) return Fail(error);
  if (o.json) {
    std::printf("%s\n", ReportJson(report).dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  } else if (o.prometheus) {
    std::fputs(figures::PrometheusText(report.figures).c_str(), stdout);
  } else {
    PrintText(report);
  }
  return 0;
}

}  // namespace

void AddStatusCommand(CLI::App& app, const Globals& globals, Action* run) {
  auto options = std::make_shared<StatusOptions>();
  CLI::App* cmd = app.add_subcommand("status", "the figures: session, day, month, total and the limits");
  auto* json = cmd->add_flag("--json", options->json, "as a JSON document");
  cmd->add_flag("--prometheus", options->prometheus, "in the Prometheus text format")->excludes(json);
  cmd->callback([=, &globals] { *run = [=, &globals] { return RunStatus(globals, *options); }; });
}

}  // namespace cli
