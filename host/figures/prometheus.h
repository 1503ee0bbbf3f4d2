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
// The text of `count` connections' figures into *text, reusing its memory:
// no heap once it has held a text as long.
void PrometheusTextInto(const Figures* connections, size_t count, std::string* text);

// The metrics file's name for connection `name`: norvane.prom for the
// default connection (and a folder named by --root), norvane-NAME.prom for
// the others, so that their meters can share one collector folder.
std::string MetricsFileName(const std::string& name);
// Writes the text to DIR/FILE through a temporary file and a rename (after
// the first write an exchange with the kept spare), so a collector never
// reads half a file. False with a reason; no heap unless it fails.
bool WritePrometheusFile(const std::string& dir, const std::string& file, const std::string& text,
                         std::string* error);

}  // namespace figures
