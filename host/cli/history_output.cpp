// Printing the history's tables.
#include "host/cli/history_output.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "host/figures/figures.h"

namespace cli {
namespace {

using figures::FormatMoney;
using history::Granularity;

long long L(int64_t v) { return static_cast<long long>(v); }
unsigned long long U(uint64_t v) { return static_cast<unsigned long long>(v); }

const char* KeyName(const HistoryTable& t) {
  switch (t.granularity) {
    case Granularity::FiveMinutes: return "interval";
    case Granularity::Hour: return "hour";
    case Granularity::Day: return "day";
    case Granularity::Month: return "month";
    case Granularity::Year: return "year";
  }
  return "day";
}

const char* ListName(const HistoryTable& t) {
  if (t.top) return "top";
  switch (t.granularity) {
    case Granularity::FiveMinutes: return "intervals";
    case Granularity::Hour: return "hours";
    case Granularity::Day: return "days";
    case Granularity::Month: return "months";
    case Granularity::Year: return "years";
  }
  return "days";
}

std::string Duration(int64_t s) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", L(s / 3600), L(s % 3600 / 60), L(s % 60));
  return text;
}

history::Row TotalOf(const std::vector<history::Row>& rows) {
  history::Row total;
  for (const history::Row& r : rows) {
    total.inBytes += r.inBytes, total.outBytes += r.outBytes;
    total.seconds += r.seconds, total.cents += r.cents;
  }
  return total;
}

nlohmann::json RowJson(const history::Row& r) {
  return {{"in_bytes", r.inBytes}, {"out_bytes", r.outBytes}, {"in_kb", r.inBytes / 1024},
          {"out_kb", r.outBytes / 1024}, {"seconds", r.seconds}, {"cents", r.cents}, {"cost", FormatMoney(r.cents)}};
}

void Json(const HistoryTable& t) {
  nlohmann::json rows = nlohmann::json::array();
  for (const history::Row& r : t.rows) {
    nlohmann::json row = RowJson(r);
    row[KeyName(t)] = history::PeriodText(t.granularity, r.period);
    rows.push_back(row);
  }
  nlohmann::json doc = {{ListName(t), rows}, {"total", RowJson(TotalOf(t.rows))}, {"currency", t.currency},
                        {"source", "history"}};
  std::printf("%s\n", doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

void Csv(const HistoryTable& t) {
  std::printf("%s,in_bytes,out_bytes,seconds,cost\n", KeyName(t));
  for (const history::Row& r : t.rows)
    std::printf("%s,%llu,%llu,%lld,%s\n", history::PeriodText(t.granularity, r.period).c_str(), U(r.inBytes),
                U(r.outBytes), L(r.seconds), FormatMoney(r.cents).c_str());
}

void Text(const HistoryTable& t) {
  std::printf("%-16s %12s %12s %12s %11s %12s\n", KeyName(t), "in", "out", "total", "time", "cost");
  auto line = [&](const std::string& key, const history::Row& r) {
    // An empty currency prints no label (nor a space for it).
    std::printf("%-16s %12s %12s %12s %11s %12s%s%s\n", key.c_str(), ByteText(r.inBytes).c_str(),
                ByteText(r.outBytes).c_str(), ByteText(r.inBytes + r.outBytes).c_str(), Duration(r.seconds).c_str(),
                FormatMoney(r.cents).c_str(), t.currency.empty() ? "" : " ", t.currency.c_str());
  };
  for (const history::Row& r : t.rows) line(history::PeriodText(t.granularity, r.period), r);
  std::printf("%s\n", std::string(82, '-').c_str());
  line("total", TotalOf(t.rows));
}

}  // namespace

std::string ByteText(uint64_t bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = double(bytes);
  int unit = 0;
  while (value >= 1024 && unit < 6) value /= 1024, ++unit;
  char text[32];
  if (unit == 0) std::snprintf(text, sizeof text, "%llu B", U(bytes));
  else std::snprintf(text, sizeof text, "%.2f %s", value, units[unit]);
  return text;
}

void PrintHistoryTable(const HistoryTable& table, OutputForm form) {
  if (form == OutputForm::Json) Json(table);
  else if (form == OutputForm::Csv) Csv(table);
  else Text(table);
}

}  // namespace cli
