// The history's JSON form, written straight out, is the document the JSON
// library prints for the same table: every kind of table, no rows, a top
// list, a currency that needs escapes or holds bad UTF-8, 64-bit figures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/cli/history_output.h"
#include "host/figures/figures.h"

namespace cli {
namespace {

nlohmann::json RowDocument(const history::Row& r) {
  return {{"in_bytes", r.inBytes}, {"out_bytes", r.outBytes}, {"in_kb", r.inBytes / 1024},
          {"out_kb", r.outBytes / 1024}, {"seconds", r.seconds}, {"cents", r.cents},
          {"cost", figures::FormatMoney(r.cents)}};
}

std::string LibraryDocument(const HistoryTable& t, const char* key, const char* list) {
  nlohmann::json rows = nlohmann::json::array();
  history::Row total;
  for (const history::Row& r : t.rows) {
    nlohmann::json row = RowDocument(r);
    row[key] = history::PeriodText(t.granularity, r.period);
    rows.push_back(row);
    total.inBytes += r.inBytes, total.outBytes += r.outBytes, total.seconds += r.seconds, total.cents += r.cents;
  }
  nlohmann::json doc = {
      {list, rows}, {"total", RowDocument(total)}, {"currency", t.currency}, {"source", "history"}};
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

TEST(HistoryOutput, JsonIsTheLibrarysDocument) {
  const std::vector<history::Row> two = {{20270101, 1, 2, 3, 4}, {20270102, UINT64_MAX / 2, 1023, 86400, -5}};
  struct Case {
    const char* what;
    history::Granularity g;
    bool top;
    std::vector<history::Row> rows;
    std::string currency;
    const char* key;
    const char* list;
  } cases[] = {
      {"days", history::Granularity::Day, false, two, "EUR", "day", "days"},
      {"no rows", history::Granularity::Month, false, {}, "EUR", "month", "months"},
      {"top days", history::Granularity::Day, true, two, "", "day", "top"},
      {"hours", history::Granularity::Hour, false, {{2027010112, 5, 6, 7, 8}}, "z\xc5\x82", "hour", "hours"},
      {"intervals", history::Granularity::FiveMinutes, false, {{202701011205, 5, 6, 7, 8}}, "a\"b\\c\n\x01", "interval",
       "intervals"},
      {"years, bad UTF-8", history::Granularity::Year, false, {{2027, 5, 6, 7, 8}}, "\xff\xc5", "year", "years"},
  };
  for (const Case& c : cases) {
    HistoryTable t;
    t.granularity = c.g, t.top = c.top, t.rows = c.rows, t.currency = c.currency;
    testing::internal::CaptureStdout();
    PrintHistoryTable(t, OutputForm::Json);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, LibraryDocument(t, c.key, c.list)) << c.what;
  }
}

}  // namespace
}  // namespace cli
