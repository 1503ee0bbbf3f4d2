// The table of the state record's fields, by name.
#include "host/sim/state_fields.h"

#include <cstdio>
#include <functional>
#include <map>

#include "core/meter_state.h"
#include "host/sim/script_values.h"

namespace scenario {
namespace {

using Reader = std::function<std::string(const MeterStateRecord&)>;

template <typename T>
std::string Number(const T& v) {
  if constexpr (requires { v.load(); }) return std::to_string(v.load());
  else return std::to_string(v);
}

template <size_t N>
std::string Text(const WCHAR (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return Utf16ToUtf8(std::u16string_view(field, n));
}

std::string Time(const SYSTEMTIME& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(t.wYear), unsigned(t.wMonth),
                unsigned(t.wDay), unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond));
  return text;
}

const std::map<std::string, Reader>& Fields() {
  static const std::map<std::string, Reader> fields = [] {
    std::map<std::string, Reader> f;
#define NUM(name) f[#name] = [](const MeterStateRecord& s) { return Number(s.name); };
#define TEXT(name) f[#name] = [](const MeterStateRecord& s) { return Text(s.name); };
#define TIME(name)                                                                              \
  f[#name] = [](const MeterStateRecord& s) { return Time(s.name); };                            \
  f[#name ".wYear"] = [](const MeterStateRecord& s) { return Number(s.name.wYear); };           \
  f[#name ".wMonth"] = [](const MeterStateRecord& s) { return Number(s.name.wMonth); };         \
  f[#name ".wDayOfWeek"] = [](const MeterStateRecord& s) { return Number(s.name.wDayOfWeek); }; \
  f[#name ".wDay"] = [](const MeterStateRecord& s) { return Number(s.name.wDay); };             \
  f[#name ".wHour"] = [](const MeterStateRecord& s) { return Number(s.name.wHour); };           \
  f[#name ".wMinute"] = [](const MeterStateRecord& s) { return Number(s.name.wMinute); };       \
  f[#name ".wSecond"] = [](const MeterStateRecord& s) { return Number(s.name.wSecond); };
    NUM(fstop) NUM(toch) NUM(nightend) NUM(sigline) NUM(nightstart) NUM(DayColor) NUM(MonthColor)
    NUM(TotalColor) NUM(color) NUM(pricein) NUM(blocksize) NUM(action) NUM(DrawLines) TEXT(connect)
    TEXT(Offline1) NUM(ital) TEXT(Offline2) TEXT(currency) NUM(hourround) TEXT(Online2) NUM(MonthLimit)
    NUM(night) NUM(Disconnect) NUM(priceout) TEXT(Online1) NUM(custom) TEXT(logpath) NUM(TotalLimit)
    NUM(under) NUM(nightpriceout) NUM(DayLimit) NUM(prior) NUM(noslon) NUM(nightpricein) NUM(minsize)
    NUM(PeriodDate) NUM(TotalCost) NUM(MonthCost) NUM(DayCost) NUM(DayIn) NUM(DayOut) NUM(DayDur)
    NUM(TotalIn) NUM(TotalOut) NUM(TotalDur) NUM(MonthIn) NUM(MonthOut) NUM(MonthDur)
    NUM(HourMark) TIME(SessionStart) NUM(SessionDur) TEXT(SessionName) NUM(RoundSurplus) NUM(SessionIn)
    NUM(StatusMode) NUM(SessionCost) NUM(SessionOut) NUM(SessionSpeed) NUM(InSurplus) NUM(Connected)
    NUM(AltView) NUM(MenuBar) NUM(SignalLevel) NUM(TickCount) NUM(TimerRunning) NUM(Selected)
    NUM(Scale) NUM(IconOffline) NUM(IconAlarm) NUM(IconOnline) NUM(Instance) NUM(ConnectPending)
    NUM(ConnHandle) NUM(monthstart) NUM(warnat)
#undef NUM
#undef TEXT
#undef TIME
    return f;
  }();
  return fields;
}

}  // namespace

bool ReadStateField(const void* record, const std::string& name, std::string* value) {
  auto it = Fields().find(name);
  if (it == Fields().end() || !record) return false;
  *value = it->second(*static_cast<const MeterStateRecord*>(record));
  return true;
}

bool IsStateField(const std::string& name) { return Fields().count(name) != 0; }

std::vector<std::string> StateFieldNames() {
  std::vector<std::string> names;
  for (const auto& [name, reader] : Fields()) names.push_back(name);
  return names;
}

}  // namespace scenario
