// Feeding the kernel-side quota from the loaded item, one thin call per paint.
#include "host/today/quota_feed.h"

#include <cstdio>

#include "ce/net_linux.h"
#include "ce/net_quota.h"
#include "core/meter_state.h"
#include "host/common/item_library.h"
#include "host/common/quota_wish.h"
#include "host/common/text_line.h"
#include "host/common/today_screen.h"

namespace today {
namespace {

std::unique_ptr<ce::net::LinkQuota> g_quota;
std::shared_ptr<ce::net::Services> g_backend;
ce::net::QuotaWish g_wish;   // reused at every paint
std::string g_interface;

QuotaLimit LimitOf(const ItemApi& api, const MeterStateRecord& rec, uint32_t limit, uint32_t largeMB, int32_t cost,
                   int32_t in, int32_t out) {
  QuotaLimit l;
  l.limit = api.HeldLimit(limit, largeMB);
  l.money = l.limit < kTrafficLimitMin;
  l.used = l.money ? api.MoneyMeasure(rec, cost) : api.PaintTrafficMeasure(rec, in, out);
  l.reached = l.limit != 0 && api.IsMeasureAtLimit(l.used, l.limit);
  l.closedKB = int64_t(uint32_t(in)) + int64_t(uint32_t(out));
  return l;
}

}  // namespace

void StartQuota(std::shared_ptr<ce::net::Services> backend, const std::string& connection,
                std::function<void()> lookNow) {
  ce::net::QuotaOptions options;
  options.table = ce::net::QuotaTableName(connection);
  options.onSpent = std::move(lookNow);
  g_quota = std::make_unique<ce::net::LinkQuota>(options);
  g_backend = std::move(backend);
}

void KeepQuota() {
  const ItemApi* api = LoadedLibrary().api;
  if (!g_quota || !api) return;
  const MeterStateRecord& r = *api->ItemRecord();
  const QuotaLimit limits[kQuotaPeriods] = {
      LimitOf(*api, r, r.DayLimit, r.DayLimitMB, r.DayCost, r.DayIn, r.DayOut),
      LimitOf(*api, r, r.MonthLimit, r.MonthLimitMB, r.MonthCost, r.MonthIn, r.MonthOut),
      LimitOf(*api, r, r.TotalLimit, r.TotalLimitMB, r.TotalCost, r.TotalIn, r.TotalOut),
  };
  Utf8TextInto(FieldText(r.connect, kConnectChars), &g_interface);
  FillQuotaWish(g_interface, r.Disconnect != 0, limits, &g_wish);
  ce::net::QuotaReport report = g_quota->Keep(g_wish);
  if (!report.notice.empty()) std::fprintf(stderr, "norvane-today: %s\n", report.notice.c_str());
  if (report.outcome == ce::net::QuotaOutcome::Spent) ce::net::HangUpLinuxLink(g_backend, g_wish.interface);
}

void EndQuota() {
  g_quota.reset();
  g_backend.reset();
}

}  // namespace today
