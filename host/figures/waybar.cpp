// The Waybar object and the figures' summary, built into reused strings.
#include "host/figures/waybar.h"

#include <cmath>

#include "host/common/connections.h"
#include "host/figures/append_text.h"

namespace figures {
namespace {

void AppendMegabytes(int64_t kb, std::string* out) { AppendFormat(out, "%.2f MB", double(kb) / 1024); }

void AppendDuration(int64_t seconds, std::string* out) {
  AppendFormat(out, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
               static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
}

void AppendCapitalised(const char* name, std::string* out) {
  if (*name == '\0') return;
  out->push_back(char(name[0] - 'a' + 'A'));
  out->append(name + 1);
}

void AppendLimitLine(int p, const LimitFigures& l, const std::string& currency, std::string* out) {
  AppendCapitalised(PeriodName(p), out);
  out->append(" limit (").append(l.money ? "money" : "traffic").append("): ");
  if (l.money) AppendAmount(int64_t(l.stored), currency, out);
  else AppendMegabytes(int64_t(l.stored / 1024), out);
  AppendFormat(out, ", %.0f%% used", l.fraction * 100);
  if (l.reached) out->append(", reached");
}

}  // namespace

void FiguresSummaryInto(const Figures& f, std::string* out) {
  out->clear();
  // A meter of one of several connections says which.
  if (!f.connection.empty() && f.connection != today::kDefaultConnection) out->append("Connection: ").append(f.connection);
  for (int p = kSession; p < kPeriodCount; ++p) {
    const PeriodFigures& x = f.periods[p];
    if (!x.known) continue;
    if (!out->empty()) out->push_back('\n');
    AppendCapitalised(PeriodName(p), out);
    out->append(": ");
    AppendMegabytes(x.inKB, out);
    out->append(" in, ");
    AppendMegabytes(x.outKB, out);
    out->append(" out, ");
    AppendDuration(x.seconds, out);
    out->append(", ");
    AppendAmount(x.cents, f.currency, out);
  }
  for (int p = kDay; p < kPeriodCount; ++p) {
    if (!f.limits[p].set) continue;
    out->push_back('\n');
    AppendLimitLine(p, f.limits[p], f.currency, out);
  }
}

std::string FiguresSummary(const Figures& f) {
  std::string out;
  FiguresSummaryInto(f, &out);
  return out;
}

void WaybarLineInto(std::string_view line, const Figures& f, std::string* tooltip, std::string* out) {
  const char* cls = AnyLimitReached(f) ? "alarm" : f.running ? "online" : "offline";
  double percent = std::floor(MostUsedFraction(f) * 100);
  FiguresSummaryInto(f, tooltip);
  // The keys in the JSON library's order (sorted), as it dumped them.
  out->clear();
  out->append("{\"class\":");
  AppendJsonString(cls, out);
  AppendFormat(out, ",\"percentage\":%lld,\"text\":", static_cast<long long>(int64_t(std::fmin(percent, 100))));
  AppendJsonString(line, out);
  out->append(",\"tooltip\":");
  AppendJsonString(*tooltip, out);
  out->push_back('}');
}

std::string WaybarLine(const std::string& line, const Figures& f) {
  std::string tooltip, out;
  WaybarLineInto(line, f, &tooltip, &out);
  return out;
}

}  // namespace figures
