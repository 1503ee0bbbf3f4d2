// The history's charts as SVG drawn by the server: a bar per interval,
// received and sent stacked, a scale in bytes. Only presentation
// attributes, no style sheet or script, so the strict policy holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace serve {

struct ChartBar {
  std::string label;  // under the bar (may be empty to leave a gap)
  uint64_t inBytes = 0, outBytes = 0;
};

// The chart; every text in it is escaped.
std::string ChartSvg(const std::string& title, const std::vector<ChartBar>& bars);
// The top of the scale: the smallest of 1, 2, 5 x 10^j x 1024^k bytes
// (k >= 1, below 1024 x 1024^k) at or above `most`; 1024 for nothing.
uint64_t ScaleTop(uint64_t most);
// "1.5 MiB", "512 B": bytes in the largest 1024-based unit below them.
std::string ScaleText(uint64_t bytes);

}  // namespace serve
