// The forecast's text and JSON forms.
#include "host/cli/forecast_output.h"

#include <cstdio>
#include <cstring>

#include "host/figures/figures.h"

namespace cli {
namespace {

// Renders a Forecast as JSON or text, and the billing settings as one line. ForecastJson visits
// the figures by their dotted names and nests them accordingly, while ForecastText reads the
// struct's fields and adds a line for each limit that is set. Both write dates through DayText.
std::string DayText(const CalendarDay& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

// A DateCode of ForEachForecastFigure as "YYYY-MM-DD".
std::string CodeText(int64_t code) {
  // The code is (year - 2000) * 1000 + month * 50 + day: 24155 gives 2024, then 155 / 50 = 3 and a
  // remainder of 5, so 2024-03-05. code % 50 may skip the % 1000 because 1000 is a multiple of 50.
  return DayText(CalendarDay{int32_t(code / 1000 + 2000), int32_t(code % 1000 / 50), int32_t(code % 50)});
}

bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  // The length is compared first, since s.size() - n would wrap around for a shorter string.
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string Megabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MB", bytes / 1048576);
  return text;
}

std::string Amount(const Allowance& a, int64_t value, const std::string& currency) {
  return a.money ? figures::FormatAmount(value, currency) : Megabytes(double(value));
}

std::string AllowanceLine(const char* period, const Allowance& a, const std::string& currency) {
  std::string head = std::string(period) + " allowance: ";
  if (a.exceeded) return head + "none, the limit of " + Amount(a, a.limit, currency) + " is reached";
  char days[48];
  std::snprintf(days, sizeof days, " a day for %d day%s (", a.days, a.days == 1 ? "" : "s");
  return head + Amount(a, a.perDay, currency) + days + Amount(a, a.left, currency) + " left of " +
         Amount(a, a.limit, currency) + ")";
}

}  // namespace

ForecastFigures ListForecastFigures(const ItemApi& api, const Forecast& f) {
  ForecastFigures list;
  api.ForEachForecastFigure(f, [&](const char* name, int64_t value) { list.emplace_back(name, value); });
  return list;
}

nlohmann::json ForecastJson(const Forecast& f, const ForecastFigures& figures) {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [name, value] : figures) {
    std::string path = "/" + name;
    for (char& c : path)
      if (c == '.') c = '/';
    nlohmann::json& slot = doc[nlohmann::json::json_pointer(path)];
    std::string n = name;
    if (EndsWith(n, ".set") || EndsWith(n, ".money") || EndsWith(n, ".exceeded")) slot = value != 0;
    else if ((n == "period.first" || n == "period.last") && f.valid) slot = CodeText(value);
    else slot = value;
  }
  return doc;
}

std::string ForecastText(const Forecast& f, const std::string& currency) {
  if (!f.valid) return "Forecast: no calendar day to work it out for";
  char head[160];
  std::snprintf(head, sizeof head, "Billing month: %s to %s, day %d of %d (%d more after today)\n",
                DayText(f.period.first).c_str(), DayText(f.period.last).c_str(), f.period.dayNumber, f.period.days,
                f.daysLeft);
  std::string out = head;
  out += "Month estimate at " + DayText(f.period.last) + ": " + Megabytes(double(f.estimateKilobytes) * 1024) + ", " +
         figures::FormatAmount(f.estimateCents, currency) + " (so far " +
         Megabytes(double(f.kilobytes) * 1024) + ", " + figures::FormatAmount(f.cents, currency) + ")";
  const std::pair<const char*, const Allowance*> limits[] = {{"Day", &f.day}, {"Month", &f.month}, {"Total", &f.total}};
  for (const auto& [period, a] : limits)
    if (a->set) out += "\n" + AllowanceLine(period, *a, currency);
  return out;
}

std::string BillingSettingsText(int32_t monthStart, int32_t warnAt) {
  char text[96];
  // n is the length of the first part, so the second snprintf continues over its terminating zero
  // with the space that is left.
  int n = std::snprintf(text, sizeof text, "Billing cycle day (monthstart): %d; warning at (warnat): ", monthStart);
  if (warnAt > 0) std::snprintf(text + n, sizeof text - size_t(n), "%d%% of a limit", warnAt);
  else std::snprintf(text + n, sizeof text - size_t(n), "off");
  return text;
}

}  // namespace cli
