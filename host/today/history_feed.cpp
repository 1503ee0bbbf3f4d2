// Feeding the history from the loaded item, one thin call per save.
#include "host/today/history_feed.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "ce/registry.h"
#include "ce/time.h"
#include "core/meter_state.h"
#include "host/common/provision.h"
#include "host/common/text_line.h"
#include "host/common/item_library.h"
#include "host/common/today_screen.h"
#include "host/history/memory.h"
#include "host/history/writer.h"

namespace today {
namespace {

history::Writer g_writer;
history::Tracker g_tracker;
// Where the history is and how the meter's counting goes on, from the start
// until the history is opened (after the first line is out).
struct Pending {
  bool due = false;
  std::string root;
  bool continuing = false;
  uint32_t unitBytes = 1;
} g_start;
WCHAR g_currency[kCurrencyChars] = {u'\xffff'};  // the label last kept; none at start

void Tell(const std::string& message) { std::fprintf(stderr, "norvane-today: %s\n", message.c_str()); }

// The loaded item's own record (read on the user-interface thread), or null.
const MeterStateRecord* LoadedItemRecord() {
  const ItemApi* api = LoadedLibrary().api;
  return api ? api->ItemRecord() : nullptr;
}

// A session's name for the history: its start and its connection.
int64_t SessionKey(const MeterStateRecord& m) {
  const SYSTEMTIME& t = m.SessionStart;
  int64_t start = ((((int64_t(t.wYear) * 100 + t.wMonth) * 100 + t.wDay) * 100 + t.wHour) * 100 + t.wMinute) * 100 +
                  t.wSecond;
  return start * 65536 + int64_t(uint32_t(m.SessionConn) & 0xffff);
}

// The 64-bit count while it agrees with the phone's 32-bit field, else that.
uint64_t Count(int64_t wide, int32_t narrow) {
  return uint32_t(wide) == uint32_t(narrow) && wide >= 0 ? uint64_t(wide) : uint64_t(uint32_t(narrow));
}

// A DWORD of the settings key, or `fallback` when it is missing or not 4 bytes.
int ReadKeep(HKEY key, const char16_t* name, int fallback, int max) {
  DWORD value = 0, size = sizeof value;
  if (!key || RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      size != sizeof value || value > DWORD(max))
    return fallback;
  return int(value);
}

// How long the history keeps its rows: the settings, else the defaults.
history::Retention ReadRetention() {
  history::Retention r;
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) key = 0;
  r.fiveMinuteDays = ReadKeep(key, u"history5min", r.fiveMinuteDays, 36525);
  r.hourDays = ReadKeep(key, u"historyhours", r.hourDays, 36525);
  r.dayDays = ReadKeep(key, u"historydays", r.dayDays, 36525);
  r.monthMonths = ReadKeep(key, u"historymonths", r.monthMonths, 1200);
  r.yearYears = ReadKeep(key, u"historyyears", r.yearYears, 100);
  if (key) RegCloseKey(key);
  return r;
}

// The device's local time now, as the item sees it (the simulated device's
// clock is virtual), as a moment.
std::time_t DeviceNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::tm t{};
  t.tm_year = now.wYear - 1900, t.tm_mon = now.wMonth - 1, t.tm_mday = now.wDay;
  t.tm_hour = now.wHour, t.tm_min = now.wMinute, t.tm_sec = now.wSecond, t.tm_isdst = -1;
  return history::MomentOfLocal(t);
}

// Keeps the item's currency label in the history when it has changed
// (at start, after a settings change): readers then need no settings.
void KeepCurrency() {
  const MeterStateRecord* item = LoadedItemRecord();
  if (!item) return;
  const WCHAR* currency = item->currency;
  if (std::equal(currency, currency + kCurrencyChars, g_currency)) return;
  if (g_writer.SetLabel("currency", Utf8Text(FieldText(currency, kCurrencyChars)))) std::copy(currency, currency + kCurrencyChars, g_currency);
}

}  // namespace

history::Observation ObservationOfItem() {
  history::Observation o;
  const MeterStateRecord* item = LoadedItemRecord();
  if (!item) return o;
  const MeterStateRecord& m = *item;
  o.connected = m.Connected == 1;
  o.sessionKey = SessionKey(m);
  o.sessionIn = Count(m.SessionIn64, m.SessionIn);
  o.sessionOut = Count(m.SessionOut64, m.SessionOut);
  o.sessionSeconds = m.SessionDur, o.sessionCents = m.SessionCost;
  o.closedSeconds = m.TotalDur, o.closedCents = m.TotalCost;
  return o;
}

void StartHistory(const std::string& root, bool continuing, uint32_t unitBytes) {
  // Before anything in the process starts SQLite.
  history::UseOwnMemory();
  g_start = Pending{true, root, continuing, unitBytes};
}

namespace {

// Opens the history at its first use and takes up where its last write left
// off; true while it is open.
bool Opened() {
  if (!g_start.due) return g_writer.IsOpen();
  g_start.due = false;
  std::string error;
  if (!g_writer.Open(g_start.root + "/" + history::kHistoryFileName, ReadRetention(), Tell, &error)) {
    Tell("no history is kept: " + error);
    return false;
  }
  history::Marks marks{};
  bool found = g_writer.ReadMarks(&marks);
  g_tracker.Resume(found ? &marks : nullptr, g_start.continuing, g_start.unitBytes);
  return true;
}

}  // namespace

void ObserveHistory() {
  if (Opened()) g_tracker.Observe(ObservationOfItem());
}

void SaveHistory() {
  if (!Opened()) return;
  history::Delta d = g_tracker.Take(ObservationOfItem(), DeviceNow());
  g_writer.Add(d, g_tracker.MarksToKeep());
  KeepCurrency();
}

void EndHistory() {
  g_start.due = false;
  g_writer.Close();
}

}  // namespace today
