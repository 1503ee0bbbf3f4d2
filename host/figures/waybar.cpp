// The Waybar object and the figures' summary.
#include "host/figures/waybar.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "host/common/connections.h"

namespace figures {
namespace {

std::string Megabytes(int64_t kb) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MB", double(kb) / 1024);
  return text;
}

std::string Duration(int64_t seconds) {
  char text[40];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
  return text;
}

std::string Capitalised(const char* name) {
  std::string s = name;
  if (!s.empty()) s[0] = char(s[0] - 'a' + 'A');
  return s;
}

std::string LimitLine(int p, const LimitFigures& l, const std::string& currency) {
  std::string amount = l.money ? FormatAmount(l.stored, currency) : Megabytes(l.stored / 1024);
  char share[32];
  std::snprintf(share, sizeof share, "%.0f%%", l.fraction * 100);
  return Capitalised(PeriodName(p)) + " limit (" + (l.money ? "money" : "traffic") + "): " + amount + ", " + share + " used" + (l.reached ? ", reached" : "");
}

}  // namespace

std::string FiguresSummary(const Figures& f) {
  // A meter of one of several connections says which.
  std::string out = f.connection.empty() || f.connection == today::kDefaultConnection ? "" : "Connection: " + f.connection;
  for (int p = kSession; p < kPeriodCount; ++p) {
    const PeriodFigures& x = f.periods[p];
    if (!x.known) continue;
    if (!out.empty()) out += "\n";
    out += Capitalised(PeriodName(p)) + ": " + Megabytes(x.inKB) + " in, " + Megabytes(x.outKB) + " out, " +
           Duration(x.seconds) + ", " + FormatAmount(x.cents, f.currency);
  }
  for (int p = kDay; p < kPeriodCount; ++p)
    if (f.limits[p].set) out += "\n" + LimitLine(p, f.limits[p], f.currency);
  return out;
}

std::string WaybarLine(const std::string& line, const Figures& f) {
  const char* cls = AnyLimitReached(f) ? "alarm" : f.running ? "online" : "offline";
  double percent = std::floor(MostUsedFraction(f) * 100);
  nlohmann::json doc = {{"text", line},
                        {"tooltip", FiguresSummary(f)},
                        {"class", cls},
                        {"percentage", int64_t(std::fmin(percent, 100))}};
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace figures
