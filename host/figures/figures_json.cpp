// The figures as JSON.
#include "host/figures/figures_json.h"

namespace figures {
namespace {

// Converts Figures into one JSON object, with null standing for what is not known or not set, so a
// reader can tell a missing figure from a zero. FiguresJson takes its keys from PeriodName, so
// renaming a period there changes the document too.
nlohmann::json PeriodJson(const PeriodFigures& p) {
  if (!p.known) return nullptr;
  return {{"in_kb", p.inKB}, {"out_kb", p.outKB}, {"seconds", p.seconds}, {"cents", p.cents},
          {"cost", FormatMoney(p.cents)}};
}

// `kind` and `unit` both follow the money flag, so they cannot disagree.
nlohmann::json LimitJson(const LimitFigures& l) {
  if (!l.set) return nullptr;
  return {{"kind", l.money ? "money" : "traffic"}, {"unit", l.money ? "cents" : "bytes"},
          {"limit", l.stored}, {"used", l.used},
          {"fraction", l.fraction}, {"reached", l.reached}};
}

}  // namespace

nlohmann::json FiguresJson(const Figures& f) {
  // Nothing watched is said as null, not as an interface named "".
  nlohmann::json doc = {{"connection", f.connection},
                        {"interface", f.interface.empty() ? nlohmann::json(nullptr) : nlohmann::json(f.interface)},
                        {"running", f.running},
                        {"currency", f.currency},
                        {"period_date", f.periodDate}};
  for (int p = kSession; p < kPeriodCount; ++p) doc[PeriodName(p)] = PeriodJson(f.periods[p]);
  nlohmann::json limits = nlohmann::json::object();
  for (int p = kDay; p < kPeriodCount; ++p) limits[PeriodName(p)] = LimitJson(f.limits[p]);
  doc["limits"] = limits;
  return doc;
}

}  // namespace figures
