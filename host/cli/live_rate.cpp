// The rates and the summary of `norvane live`.
#include "host/cli/live_rate.h"

#include <cstdio>

#include "host/cli/history_output.h"
#include "host/figures/figures.h"

namespace cli {

uint64_t Growth(uint64_t from, uint64_t to) { return to >= from ? to - from : to; }

double RatePerSecond(uint64_t from, uint64_t to, uint64_t ms) {
  return ms ? double(Growth(from, to)) * 1000.0 / double(ms) : 0.0;
}

std::string RateText(double bytesPerSecond) {
  const char* units[] = {"B/s", "KiB/s", "MiB/s", "GiB/s", "TiB/s"};
  int unit = 0;
  while (bytesPerSecond >= 1024 && unit < 4) bytesPerSecond /= 1024, ++unit;
  char text[32];
  std::snprintf(text, sizeof text, unit ? "%.2f %s" : "%.0f %s", bytesPerSecond, units[unit]);
  return text;
}

std::string LiveLine(const LinkSample& before, const LinkSample& now, int64_t cents, const std::string& currency) {
  uint64_t ms = now.ms - before.ms;
  std::string line = "rx " + RateText(RatePerSecond(before.rx, now.rx, ms)) + "  tx " +
                     RateText(RatePerSecond(before.tx, now.tx, ms));
  if (cents >= 0) line += "  cost " + figures::FormatMoney(cents) + (currency.empty() ? "" : " " + currency);
  return line;
}

std::string LiveSummary(const std::string& link, const LinkSample& first, const LinkSample& last, int64_t cents,
                        const std::string& currency) {
  uint64_t ms = last.ms - first.ms;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%llu s", static_cast<unsigned long long>((ms + 500) / 1000));
  std::string text = link + ": " + seconds + ", in " + ByteText(Growth(first.rx, last.rx)) + " (" +
                     RateText(RatePerSecond(first.rx, last.rx, ms)) + "), out " + ByteText(Growth(first.tx, last.tx)) +
                     " (" + RateText(RatePerSecond(first.tx, last.tx, ms)) + ")";
  if (cents >= 0) text += ", cost " + figures::FormatMoney(cents) + (currency.empty() ? "" : " " + currency);
  return text;
}

}  // namespace cli
