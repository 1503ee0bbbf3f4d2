// Period figures from the history where the item's fields have wrapped.
#include "host/figures/history_periods.h"

#include <cstdint>
#include <vector>

#include "host/history/database.h"
#include "host/history/reader.h"

namespace figures {
namespace {

bool Wrapped(const PeriodFigures& p) { return p.inKB < 0 || p.outKB < 0 || p.seconds < 0 || p.cents < 0; }

// A wrapped field read as the unsigned 32-bit number it holds, then the
// history's figure where that is more; a history figure past what the
// field can hold stands whatever the field shows.
void Widen(int64_t* field, int64_t fromHistory) {
  if (*field >= 0 && fromHistory <= INT32_MAX) return;
  if (*field < 0) *field = int64_t(uint32_t(*field));
  if (fromHistory > *field) *field = fromHistory;
}

void WidenPeriod(PeriodFigures* p, const history::Row& r, bool known) {
  Widen(&p->inKB, known ? int64_t(r.inBytes / 1024) : 0);
  Widen(&p->outKB, known ? int64_t(r.outBytes / 1024) : 0);
  Widen(&p->seconds, known ? r.seconds : 0);
  Widen(&p->cents, known ? r.cents : 0);
}

}  // namespace

void WidenFromHistory(const std::string& root, int32_t periodDate, int32_t monthStart, Figures* f, bool always) {
  if (!always && !Wrapped(f->periods[kDay]) && !Wrapped(f->periods[kMonth]) && !Wrapped(f->periods[kTotal])) return;
  history::Reader reader;
  std::string error;
  bool open = reader.Open(history::HistoryPath(root), &error);
  if (!open && always) return;  // no history: the item's figures as they are
  // DateCode: (year - 2000) x 1000 + month x 50 + day.
  const int64_t year = 2000 + periodDate / 1000, month = periodDate % 1000 / 50, day = periodDate % 50;
  const int64_t dayCode = year * 10000 + month * 100 + day;
  history::Row dayRow, monthRow, total;
  bool dayKnown = open && periodDate > 0 && reader.Figures(history::Granularity::Day, dayCode, &dayRow, &error);
  bool monthKnown = open && periodDate > 0 && monthStart == 1 &&
                    reader.Figures(history::Granularity::Month, year * 100 + month, &monthRow, &error);
  std::vector<history::Row> years;
  bool totalKnown = open && reader.Rows(history::Granularity::Year, 0, INT64_MAX, &years, &error);
  for (const history::Row& r : years) {
    total.inBytes += r.inBytes, total.outBytes += r.outBytes;
    total.seconds += r.seconds, total.cents += r.cents;
  }
  WidenPeriod(&f->periods[kDay], dayRow, dayKnown);
  WidenPeriod(&f->periods[kMonth], monthRow, monthKnown);
  WidenPeriod(&f->periods[kTotal], total, totalKnown);
}

}  // namespace figures
