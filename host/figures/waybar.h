// One status-bar line as a JSON object, in the form a Waybar custom module
// with "return-type": "json" reads: text, tooltip, class, percentage.
#pragma once

#include <string>
#include <string_view>

#include "host/figures/figures.h"

namespace figures {

// `line` is the item's text (UTF-8). class: "alarm" while a limit is
// reached, else "online" while a session runs, else "offline"; percentage:
// the most-used limit's share in whole percent, 0 without limits. One line,
// no line break inside.
std::string WaybarLine(const std::string& line, const Figures& f);
// The same into *out, reusing its memory (and that of *tooltip, the
// summary's room): no heap once they have held texts as long.
void WaybarLineInto(std::string_view line, const Figures& f, std::string* tooltip, std::string* out);

// "Day: 1.50 MB in, 0.50 MB out, 0:10:00, 1.23 USD", one line per known
// period, then one per set limit: "Day limit (money): 5.00 USD, 25% used";
// first "Connection: NAME" for a connection other than the default.
std::string FiguresSummary(const Figures& f);
// The same into *out, reusing its memory.
void FiguresSummaryInto(const Figures& f, std::string* out);

}  // namespace figures
