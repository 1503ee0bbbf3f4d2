// The watched entry's connection and link statistics.
#include "host/figures/live_session.h"

#include <vector>

#include "ce/net_linux.h"
#include "ce/ras.h"
#include "ce/time.h"
#include "core/meter_state.h"
#include "host/common/text_line.h"

namespace figures {
namespace {

// The connection of the entry named `entry`, or 0. Asked with room for a
// few connections kept between calls, grown only when there are more.
HRASCONN ConnectionOf(const std::string& entry) {
  static std::vector<RASCONN> conns(4);
  static std::string name;  // reused: a look costs no heap
  for (int attempt = 0; attempt < 4; ++attempt) {
    conns[0].dwSize = sizeof(RASCONN);
    DWORD bytes = DWORD(conns.size() * sizeof(RASCONN)), count = 0;
    DWORD rc = RasEnumConnections(conns.data(), &bytes, &count);
    if (rc == ERROR_BUFFER_TOO_SMALL) {
      conns.resize(bytes / sizeof(RASCONN) + 1);
      continue;
    }
    if (rc != 0) return 0;
    for (DWORD i = 0; i < count; ++i) {
      today::Utf8TextInto(today::FieldText(conns[i].szEntryName, RAS_MaxEntryName + 1), &name);
      if (name == entry) return conns[i].hrasconn;
    }
    return 0;
  }
  return 0;
}

int64_t LiveCents(const ItemApi& api, MeterStateRecord& s, const RAS_STATS& stats) {
  s.SessionIn = int32_t(stats.dwBytesRcved);
  s.SessionOut = int32_t(stats.dwBytesXmited);
  s.SessionIn64 = stats.dwBytesRcved;
  s.SessionOut64 = stats.dwBytesXmited;
  s.InSurplus = s.RoundSurplus = 0;
  s.InSurplus64 = s.RoundSurplus64 = 0;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  int64_t minutes = int64_t(now.wHour) * 60 + now.wMinute - int64_t(stats.dwConnectDuration / 60000);
  int32_t startHour = int32_t(((minutes % 1440) + 1440) % 1440 / 60);
  return api.LiveCost(s, api.SelectPrices(s, startHour));
}

}  // namespace

void AddLiveSession(const ItemApi& api, MeterStateRecord& rec, Figures* f) {
  if (f->interface.empty()) return;
  // Beside the item: these looks must not take its session's figures in.
  // They follow the item's poll of this tick, so they answer from what it
  // read (another paint between two polls reads afresh).
  ce::net::LinuxObserverScope observe(true);
  HRASCONN conn = ConnectionOf(f->interface);
  if (!conn) return;
  RASCONNSTATUS status{};
  status.dwSize = sizeof status;
  if (RasGetConnectStatus(conn, &status) != 0 || status.rasconnstate != RASCS_Connected) return;
  f->running = true;
  RAS_STATS stats{};
  stats.dwSize = sizeof stats;
  if (RasGetLinkStatistics(conn, 0, &stats) != 0) return;
  PeriodFigures& p = f->periods[kSession];
  p.known = true;
  p.inKB = stats.dwBytesRcved / 1024;
  p.outKB = stats.dwBytesXmited / 1024;
  p.seconds = stats.dwConnectDuration / 1000;
  p.cents = LiveCents(api, rec, stats);
}

}  // namespace figures
