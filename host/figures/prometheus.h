// The figures in the Prometheus text exposition format: norvane_* gauges
// and counters with HELP and TYPE lines and an `interface` label, for
// node_exporter's textfile collector and `norvane status --prometheus`.
#pragma once

#include <string>

#include "host/figures/figures.h"

namespace figures {

std::string PrometheusText(const Figures& f);

// Writes the text to DIR/norvane.prom through a temporary file and a rename,
// so a collector never reads half a file. False with a reason.
bool WritePrometheusFile(const std::string& dir, const std::string& text, std::string* error);

}  // namespace figures
