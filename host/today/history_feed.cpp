// Feeding the history from the loaded item, one thin call per save.
#include "host/today/history_feed.h"

#include <cstdio>
#include <ctime>

#include "core/meter_state.h"
#include "host/common/item_library.h"
#include "host/common/today_screen.h"
#include "host/history/writer.h"

namespace today {
namespace {

history::Writer g_writer;
history::Tracker g_tracker;

void Tell(const std::string& message) { std::fprintf(stderr, "norvane-today: %s\n", message.c_str()); }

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

}  // namespace

history::Observation ObservationOfItem() {
  history::Observation o;
  const void* record = FindExport(LoadedLibrary(), u"MeterState");
  if (!record) return o;
  const auto& m = *static_cast<const MeterStateRecord*>(record);
  o.connected = m.Connected == 1;
  o.sessionKey = SessionKey(m);
  o.sessionIn = Count(m.SessionIn64, m.SessionIn);
  o.sessionOut = Count(m.SessionOut64, m.SessionOut);
  o.sessionSeconds = m.SessionDur, o.sessionCents = m.SessionCost;
  o.closedSeconds = m.TotalDur, o.closedCents = m.TotalCost;
  return o;
}

void StartHistory(const std::string& root, bool continuing) {
  std::string error;
  if (!g_writer.Open(root + "/" + history::kHistoryFileName, {}, Tell, &error)) {
    Tell("no history is kept: " + error);
    return;
  }
  history::Marks marks{};
  bool found = g_writer.ReadMarks(&marks);
  g_tracker.Resume(found ? &marks : nullptr, continuing);
}

void ObserveHistory() {
  if (g_writer.IsOpen()) g_tracker.Observe(ObservationOfItem());
}

void SaveHistory() {
  if (!g_writer.IsOpen()) return;
  history::Delta d = g_tracker.Take(ObservationOfItem(), std::time(nullptr));
  g_writer.Add(d, g_tracker.MarksToKeep());
}

void EndHistory() { g_writer.Close(); }

}  // namespace today
