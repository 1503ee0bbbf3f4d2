// Printing the history's tables.
#include "host/cli/history_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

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

// The JSON form written straight out, as the JSON library prints the same
// document (two-space indent, each object's names in sorted order), without
// building its tree: a table of many rows costs its rows' text and no more.
using Field = std::pair<const char*, std::string>;  // a name and its value's JSON text

std::string Number(uint64_t v) { return std::to_string(v); }
std::string Number(int64_t v) { return std::to_string(v); }
// A text that needs no escape (the program's own ASCII).
std::string Plain(const std::string& text) { return "\"" + text + "\""; }

void AppendObject(std::string* out, std::vector<Field> fields, const std::string& indent) {
  std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return std::strcmp(a.first, b.first) < 0; });
  *out += "{\n";
  for (size_t i = 0; i < fields.size(); ++i) {
    *out += indent + "  \"" + fields[i].first + "\": " + fields[i].second;
    *out += i + 1 < fields.size() ? ",\n" : "\n";
  }
  *out += indent + "}";
}

std::vector<Field> RowFields(const history::Row& r) {
  return {{"in_bytes", Number(r.inBytes)},     {"out_bytes", Number(r.outBytes)}, {"in_kb", Number(r.inBytes / 1024)},
          {"out_kb", Number(r.outBytes / 1024)}, {"seconds", Number(r.seconds)},  {"cents", Number(r.cents)},
          {"cost", Plain(FormatMoney(r.cents))}};
}

}  // namespace

std::string HistoryJsonText(const HistoryTable& t) {
  std::string rows;
  if (t.rows.empty()) {
    rows = "[]";
  } else {
    rows = "[\n";
    for (size_t i = 0; i < t.rows.size(); ++i) {
      std::vector<Field> fields = RowFields(t.rows[i]);
      fields.emplace_back(KeyName(t), Plain(history::PeriodText(t.granularity, t.rows[i].period)));
      rows += "    ";
      AppendObject(&rows, std::move(fields), "    ");
      rows += i + 1 < t.rows.size() ? ",\n" : "\n";
    }
    rows += "  ]";
  }
  std::string total;
  AppendObject(&total, RowFields(TotalOf(t.rows)), "  ");
  // The label is the user's text: escaped by the library, bad UTF-8 replaced.
  std::string currency = nlohmann::json(t.currency).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string doc;
  AppendObject(&doc, {{ListName(t), std::move(rows)}, {"total", std::move(total)}, {"currency", std::move(currency)},
                      {"source", Plain("history")}},
               "");
  return doc;
}

namespace {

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
  if (form == OutputForm::Json) std::printf("%s\n", HistoryJsonText(table).c_str());
  else if (form == OutputForm::Csv) Csv(table);
  else Text(table);
}

}  // namespace cli
