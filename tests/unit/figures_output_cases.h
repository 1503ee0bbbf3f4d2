// A table of figures with the texts a status-bar line and a metrics file
// are built from: sessions, limits of both kinds, reached or not, wide
// numbers, and names and labels with quotes, control characters and
// non-ASCII or invalid UTF-8. Their outputs are kept in
// data/figures_output.golden.
#pragma once

#include <string>
#include <vector>

#include "host/figures/figures.h"

namespace figures::golden {

struct Case {
  const char* line;  // the item's text
  Figures figures;
};

inline LimitFigures Limit(uint64_t stored, int64_t used, bool money) {
  LimitFigures l;
  l.set = stored != 0, l.stored = stored, l.money = money, l.used = used;
  l.fraction = stored && used > 0 ? double(used) / double(stored) : 0;
  l.reached = stored && used >= int64_t(stored);
  return l;
}

inline Figures Of(const char* connection, const char* interface, const char* currency, bool running) {
  Figures f;
  f.connection = connection, f.interface = interface, f.currency = currency, f.running = running;
  for (int p = kDay; p < kPeriodCount; ++p) f.periods[p].known = true;
  return f;
}

inline std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"Offline", Of("default", "eth0", "", false)});
  {
    Figures f = Of("lte", "wwan0", "EUR", true);
    f.periods[kSession] = {true, 1536, 512, 600, 123};
    f.periods[kDay] = {true, 20480, 1024, 3600, 450};
    f.periods[kMonth] = {true, 204800, 10240, 36000, 4500};
    f.periods[kTotal] = {true, 2048000, 102400, 360000, 45000};
    f.limits[kMonth] = Limit(9000, 4500, true);
    cases.push_back({"GPRS 1.50 KB 1.23 EUR", f});
  }
  {
    Figures f = Of("home-2", "we\"ird\\if\n", "\xe2\x82\xac", false);
    f.periods[kDay] = {true, 1048576, 1, 59, 0};
    f.limits[kDay] = Limit(1048576, 1073741824, false);
    f.limits[kMonth] = Limit(5368709120ull, 1073741824, false);
    f.limits[kTotal] = Limit(1000, 999, true);
    cases.push_back({"Tag \xc3\xbc \"quoted\" \\ 100%", f});
  }
  {
    Figures f = Of("default", "ppp0", "\x01\t$", true);
    f.periods[kSession] = {true, 4294967296ll, 4294967295ll, 2147483648ll, 99999999999ll};
    f.periods[kTotal] = {true, 1099511627776ll, 0, 0, -5};
    f.limits[kTotal] = Limit(4294967295ull, 8589934590ll, false);
    cases.push_back({"", f});
  }
  {
    Figures f = Of("bad\xff", "eth\xc3", "E\x7f", false);
    f.periods[kMonth].known = false;
    f.limits[kDay] = Limit(1, 0, true);
    cases.push_back({"line\x1f\xed\xa0\x80", f});
  }
  return cases;
}

}  // namespace figures::golden
