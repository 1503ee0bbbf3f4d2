// The Limits dialog's rules over the record, apart from its controls.
#include "core/meter_state.h"
#include "dialogs/amounts.h"
#include "dialogs/limits_dialog.h"
#include "dialogs/number.h"

void ApplyLimitsControls(MeterStateRecord& s, const LimitsControls& c) {
  uint32_t* limits[3] = {&s.DayLimit, &s.MonthLimit, &s.TotalLimit};
  uint32_t* large[3] = {&s.DayLimitMB, &s.MonthLimitMB, &s.TotalLimitMB};
  for (int i = 0; i < 3; ++i) TakeLimit(LeadingNumber(c.limit[i], kLimitEditChars), c.unit[i], limits[i], large[i]);
  s.DayColor = int8_t(c.color[0]);
  s.MonthColor = int8_t(c.color[1]);
  s.TotalColor = int8_t(c.color[2]);
  s.DrawLines = c.drawLines;
  s.Disconnect = c.disconnect;
}
