// The web page's figures from the device folders.
#include "host/cli/serve_source.h"

#include <ctime>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "host/cli/history_file.h"
#include "host/cli/log_file.h"
#include "host/cli/log_output.h"
#include "host/cli/status_report.h"
#include "host/common/connections.h"
#include "host/history/period.h"

namespace cli {
namespace {

using Named = std::vector<std::pair<std::string, std::string>>;  // name, folder

// The connections shown, looked up at each request so that one added while
// the server runs appears.
Named Connections(const Globals& g) {
  if (NoFolderNamed(g)) {
    Named all;
    for (const std::string& name : today::ListConnections(g.data))
      all.emplace_back(name, today::ConnectionFolder(g.data, name));
    if (!all.empty()) return all;
  }
  return {{g.connection.empty() ? today::ConnectionNameOf(g.root) : g.connection, g.root}};
}

bool FolderOf(const Globals& g, const std::string& name, std::string* root, std::string* error) {
  for (const auto& [n, folder] : Connections(g))
    if (n == name) return *root = folder, true;
  *error = "no connection " + name;
  return false;
}

nlohmann::json StatusOfAll(const Globals& g) {
  nlohmann::json all = nlohmann::json::array();
  for (const auto& [name, root] : Connections(g)) {
    StatusReport report;
    std::string error;
    if (!GatherReport(root, CalendarDay{0, 0, 0}, &report, &error)) {
      all.push_back({{"connection", name}, {"error", error}});
      continue;
    }
    report.figures.connection = name;
    all.push_back(ReportJson(report));
  }
  return all;
}

struct Window {
  history::Granularity granularity;
  std::vector<int64_t> codes;  // the intervals shown, oldest first
  std::vector<std::string> labels;
  std::string title;
};

// The page's window of `period` that ends now: 24 hours, 30 days, 12 months.
Window WindowOf(serve::Period period, std::time_t now) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  Window w;
  if (period == serve::Period::kHours) {
    w.granularity = history::Granularity::Hour, w.title = "The last 24 hours";
    for (int k = 23; k >= 0; --k) {
      int64_t code = history::PeriodOf(w.granularity, now - std::time_t(k) * 3600);
      if (!w.codes.empty() && w.codes.back() == code) continue;  // a clock set back an hour
      w.codes.push_back(code), w.labels.push_back(std::to_string(code % 100));
    }
  } else if (period == serve::Period::kDays) {
    w.granularity = history::Granularity::Day, w.title = "The last 30 days";
    for (int k = 29; k >= 0; --k) {
      int64_t code = history::DayCodeDaysBefore(now, k);
      w.codes.push_back(code), w.labels.push_back(std::to_string(code % 100));
    }
  } else {
    w.granularity = history::Granularity::Month, w.title = "The last 12 months";
    int64_t code = history::PeriodOf(w.granularity, now);
    int y = int(code / 100), m = int(code % 100) - 11;
    if (m < 1) m += 12, --y;
    for (int k = 0; k < 12; ++k, ++m) {
      if (m > 12) m = 1, ++y;
      w.codes.push_back(int64_t(y) * 100 + m), w.labels.push_back(months[m - 1]);
    }
  }
  return w;
}

int64_t DayCodeOf(history::Granularity g, int64_t code) {
  return g == history::Granularity::Hour ? code / 100 : g == history::Granularity::Day ? code : code * 100 + 1;
}

bool HistoryOf(const Globals& g, const std::string& name, serve::Period period, serve::HistoryView* view,
               std::string* error) {
  std::string root;
  if (!FolderOf(g, name, &root, error)) return false;
  Window w = WindowOf(period, std::time(nullptr));
  HistoryQuery q;
  q.granularity = w.granularity, q.firstDay = int(DayCodeOf(w.granularity, w.codes.front()));
  HistoryTable table;
  table.granularity = w.granularity;
  std::string problem;
  bool missing = false;
  bool read = ReadHistoryTable(root, q, &table, &problem, &missing);
  std::erase_if(table.rows, [&](const history::Row& r) { return r.period < w.codes.front(); });
  view->doc = nlohmann::json::parse(HistoryJsonText(table));
  view->doc["connection"] = name;
  if (!read) view->doc["source"] = missing ? "none" : "error", view->doc["error"] = problem;
  view->title = w.title;
  for (size_t i = 0; i < w.codes.size(); ++i) {
    serve::ChartBar bar{w.labels[i], 0, 0};
    for (const history::Row& r : table.rows)
      if (r.period == w.codes[i]) bar.inBytes = r.inBytes, bar.outBytes = r.outBytes;
    view->bars.push_back(bar);
  }
  return true;
}

bool SessionsOf(const Globals& g, const std::string& name, nlohmann::json* doc, std::string* error) {
  std::string root;
  if (!FolderOf(g, name, &root, error)) return false;
  LogContents log;
  std::string problem;
  bool read = ReadSessionLog(root, &log, &problem);
  size_t total = log.records.size();
  if (total > kServedSessions) log.records.erase(log.records.begin(), log.records.end() - kServedSessions);
  *doc = SessionsJson(log.records, 0, log.skipped);
  (*doc)["connection"] = name;
  (*doc)["count"] = total;
  if (!read) (*doc)["error"] = problem;
  return true;
}

}  // namespace

serve::Source FolderSource(const Globals& globals) {
  // One reader at a time: the folders' readers are cheap, and the meter
  // never sees more than one of them at once.
  auto lock = std::make_shared<std::mutex>();
  Globals g = globals;
  serve::Source s;
  s.status = [=] {
    std::lock_guard<std::mutex> hold(*lock);
    return StatusOfAll(g);
  };
  s.history = [=](const std::string& name, serve::Period p, serve::HistoryView* view, std::string* error) {
    std::lock_guard<std::mutex> hold(*lock);
    return HistoryOf(g, name, p, view, error);
  };
  s.sessions = [=](const std::string& name, nlohmann::json* doc, std::string* error) {
    std::lock_guard<std::mutex> hold(*lock);
    return SessionsOf(g, name, doc, error);
  };
  return s;
}

}  // namespace cli
