// The chart's slots from the history's rows.
#include "host/cli/history_chart.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/cli/history_file.h"
#include "host/history/database.h"
#include "host/history/reader.h"

namespace cli {
namespace {

// The start of the interval `back` steps before the one holding `end`.
std::tm StepBack(history::Granularity g, std::time_t end, int back) {
  std::tm t{};
  localtime_r(&end, &t);
  t.tm_min = 0, t.tm_sec = 0, t.tm_isdst = -1;
  if (g == history::Granularity::Hour) {
    std::time_t at = end - std::time_t(back) * 3600;
    localtime_r(&at, &t);
  } else if (g == history::Granularity::Day) {
    t.tm_mday -= back, t.tm_hour = 12;
    std::time_t at = std::mktime(&t);
    localtime_r(&at, &t);
  } else {
    t.tm_mday = 1, t.tm_hour = 12, t.tm_mon -= back;
    std::time_t at = std::mktime(&t);
    localtime_r(&at, &t);
  }
  return t;
}

std::string Label(history::Granularity g, const std::tm& t) {
  char text[48];
  if (g == history::Granularity::Hour) std::snprintf(text, sizeof text, "%02d:00", t.tm_hour);
  else if (g == history::Granularity::Day) std::snprintf(text, sizeof text, "%02d-%02d", t.tm_mon + 1, t.tm_mday);
  else std::snprintf(text, sizeof text, "%04d-%02d", t.tm_year + 1900, t.tm_mon + 1);
  return text;
}

}  // namespace

bool HistoryChartData(const std::string& root, history::Granularity g, int count, std::time_t end, ChartData* data,
                      std::string* error, bool* missing, uint64_t* dayLimit) {
  history::Reader reader;
  if (!reader.Open(history::HistoryPath(root), error, missing)) return false;
  if (reader.Empty()) {  // nothing kept yet: a session log may tell more
    *missing = true;
    *error = "no history yet: nothing has been metered or imported";
    return false;
  }
  std::vector<int64_t> codes;
  std::vector<std::string> labels;
  for (int back = count - 1; back >= 0; --back) {
    std::tm t = StepBack(g, end, back);
    codes.push_back(history::PeriodOfLocal(g, t));
    labels.push_back(Label(g, t));
  }
  std::vector<history::Row> rows;
  if (!reader.Rows(g, codes.front(), codes.back(), &rows, error)) return false;
  reader.Close();
  data->days.clear();
  data->range = history::PeriodText(g, codes.front()) + " to " + history::PeriodText(g, codes.back());
  // About ten labels, counted back from the last slot, which always has one.
  const size_t every = std::max<size_t>(1, codes.size() / 10);
  size_t next = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    ChartDay slot;
    if ((codes.size() - 1 - i) % every == 0) slot.label = labels[i];
    while (next < rows.size() && rows[next].period < codes[i]) ++next;
    if (next < rows.size() && rows[next].period == codes[i]) {
      slot.inKB = int64_t(rows[next].inBytes / 1024), slot.outKB = int64_t(rows[next].outBytes / 1024);
      slot.cents = rows[next].cents;
    }
    data->days.push_back(slot);
  }
  data->per = g == history::Granularity::Hour ? "hour" : g == history::Granularity::Day ? "day" : "month";
  data->currency = FolderCurrency(root, dayLimit);
  return true;
}

}  // namespace cli
