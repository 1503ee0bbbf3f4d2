// The figures in the Prometheus text exposition format: norvane_* gauges
// and counters with HELP and TYPE lines and `connection` and `interface`
// labels, for node_exporter's textfile collector and `norvane status
// --prometheus`.
#pragma once

#include <string>
#include <vector>

#include "host/figures/figures.h"

namespace figures {

std::string PrometheusText(const Figures& f);
// Several connections' figures in one text: each family once, with one
// sample per connection.
std::string PrometheusText(const std::vector<Figures>& connections);

// The metrics file's name for connection `name`: norvane.prom for the
// default connection (and a folder named by --root), norvane-NAME.prom for
// the others, so that their meters can share one collector folder.
std::string MetricsFileName(const std::string& name);
// Writes the text to DIR/FILE through a temporary file and a rename, so a
// collector never reads half a file. False with a reason.
bool WritePrometheusFile(const std::string& dir, const std::string& file, const std::string& text,
                         std::string* error);

}  // namespace figures
