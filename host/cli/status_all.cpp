// The overview of every connection.
#include "host/cli/status_all.h"

#include <cstdio>

#include "host/common/connections.h"
#include "host/figures/prometheus.h"

namespace cli {
namespace {

std::string Mebibytes(int64_t kb) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(kb) / 1024);
  return text;
}

std::string Row(const std::string& name, const std::string& interface, const std::string& session,
                const std::string cells[6]) {
  char line[256];
  std::snprintf(line, sizeof line, "%-16s %-12s %-8s %12s %12s %12s %14s %14s %14s\n", name.c_str(),
                interface.c_str(), session.c_str(), cells[0].c_str(), cells[1].c_str(), cells[2].c_str(),
                cells[3].c_str(), cells[4].c_str(), cells[5].c_str());
  return line;
}

}  // namespace

std::string StatusTable(const std::vector<std::string>& names, const std::vector<figures::Figures>& all) {
  using figures::kDay, figures::kMonth, figures::kTotal;
  const std::string heads[6] = {"DAY MiB", "MONTH MiB", "TOTAL MiB", "DAY", "MONTH", "TOTAL"};
  std::string out = Row("CONNECTION", "INTERFACE", "SESSION", heads);
  int64_t kb[3] = {}, cents[3] = {};
  bool oneCurrency = true;
  for (size_t i = 0; i < all.size(); ++i) {
    const figures::Figures& f = all[i];
    std::string cells[6];
    int column = 0;
    for (int p : {kDay, kMonth, kTotal}) {
      int64_t traffic = f.periods[p].inKB + f.periods[p].outKB;
      kb[column] += traffic, cents[column] += f.periods[p].cents;
      cells[column] = Mebibytes(traffic);
      cells[3 + column++] = figures::FormatAmount(f.periods[p].cents, f.currency);
    }
    oneCurrency = oneCurrency && f.currency == all[0].currency;
    out += Row(names[i], f.interface.empty() ? "-" : f.interface, f.running ? "running" : "-", cells);
  }
  std::string cells[6];
  for (int c = 0; c < 3; ++c) {
    cells[c] = Mebibytes(kb[c]);
    cells[3 + c] = oneCurrency && !all.empty() ? figures::FormatAmount(cents[c], all[0].currency) : "-";
  }
  out += Row("total", "", "", cells);
  if (!oneCurrency) out += "(no money total: the connections' currencies differ)\n";
  out += "(traffic in MiB of 1024 x 1024 bytes, in and out together)\n";
  return out;
}

int PrintEveryConnection(const std::string& data, const std::vector<std::string>& names, StatusForm form,
                         const ReadStatus& read) {
  std::vector<std::string> shown;
  std::vector<figures::Figures> all;
  nlohmann::json docs = nlohmann::json::array();
  int status = 0;
  for (const std::string& name : names) {
    FolderStatus one;
    std::string error;
    if (!read(today::ConnectionFolder(data, name), name, &one, &error)) {
      std::fprintf(stderr, "norvane: connection %s: %s\n", name.c_str(), error.c_str());
      status = 1;
      continue;
    }
    shown.push_back(name);
    all.push_back(one.figures);
    docs.push_back(one.json);
  }
  if (form == StatusForm::kJson)
    std::printf("%s\n", docs.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  else if (form == StatusForm::kPrometheus)
    std::fputs(figures::PrometheusText(all).c_str(), stdout);
  else
    std::fputs(StatusTable(shown, all).c_str(), stdout);
  return status;
}

}  // namespace cli
