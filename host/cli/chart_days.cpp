// The days of a chart.
#include "host/cli/chart_days.h"

#include <algorithm>
#include <cstdio>

#include "host/cli/log_tables.h"

namespace cli {
namespace {

namespace chr = std::chrono;

int Number(const chr::year_month_day& d) {
  return int(d.year()) * 10000 + int(unsigned(d.month())) * 100 + int(unsigned(d.day()));
}

std::string DayText(const chr::year_month_day& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(d.year()), unsigned(d.month()), unsigned(d.day()));
  return text;
}

}  // namespace

ChartData ChartDays(const LogContents& log, chr::year_month_day end, int days) {
  ChartData data;
  chr::sys_days last{end}, first = last - chr::days(days - 1);
  LogTable table = GroupRecords(log.records, Grouping::Daily, Number(chr::year_month_day{first}));
  data.currency = table.currency;
  data.range = DayText(chr::year_month_day{first}) + " to " + DayText(end);
  // Counted back from the last day, so that the last one (today) has a label.
  int every = std::max(1, days / 10);
  for (chr::sys_days d = first; d <= last; d += chr::days(1)) {
    chr::year_month_day ymd{d};
    std::string key = DayText(ymd);
    ChartDay day;
    if ((last - d).count() % every == 0) day.label = key.substr(5);
    for (const TableRow& row : table.rows)
      if (row.key == key) day.inKB = row.inKB, day.outKB = row.outKB, day.cents = row.cents;
    data.days.push_back(day);
  }
  return data;
}

}  // namespace cli
