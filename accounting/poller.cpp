// Connection poller: finds the watched entry among the active connections
// and closes, starts or updates the session, or shows a status line. The
// only failures it reports are the three message boxes; at most one of them
// is open at a time, since ticks (and polls) go on under a modal box.
#include "accounting/poller.h"

#include <cassert>
#include <climits>
#include <cstring>

#include "accounting/session.h"
#include "accounting/tariff.h"
#include "ce/format.h"
#include "ce/msgbox.h"
#include "ce/ras.h"
#include "ce/time.h"
#include "ce/user.h"
#include "connection/active.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "core/wrap.h"

namespace {

// Set while one of the poller's message boxes is open: a poll under it does
// everything but open another box, so a repeating failure cannot stack boxes.
bool boxOpen = false;

// A 32-bit counter of the service that fell since the previous poll wrapped
// when it is still the same connection and its unsigned growth is below half
// its range; otherwise it restarted (a new connection under the same entry,
// or a fall no wrap between two polls explains).
constexpr uint32_t kWrapGrowthLimit = 0x80000000u;

// The growth of a 32-bit counter from `previous` to `now`, or nothing (false)
// when the counter restarted.
bool GrowthOf(uint32_t previous, uint32_t now, bool sameConnection, uint32_t* growth) {
  *growth = now - previous;  // unsigned: the right delta across a wrap
  return sameConnection && (now >= previous || *growth < kWrapGrowthLimit);
}

// Follows one byte counter of the service into the 64-bit figure `wide` and
// the phone's 32-bit `field`. With the service's own 64-bit count of the
// same answer (`true64`, null when it has none), `wide` takes it: it counts
// from the same start as the session and wraps never. Otherwise, while the
// two agree, the low 32 bits of `wide` are the counter at the previous poll
// and the growth is added; else (the field was set elsewhere) or on a
// restart, `wide` takes the counter as it stands, which is what the phone's
// field takes too.
void FollowByteCounter(int32_t& field, int64_t& wide, DWORD now, bool sameConnection, const uint64_t* true64) {
  uint32_t growth = 0;
  if (true64 != nullptr && uint32_t(*true64) == now && *true64 <= uint64_t(INT64_MAX))
    wide = int64_t(*true64);
  // The sum is formed unsigned: no run of polls can overflow it into undefined behaviour.
  else if (Wrap32(wide) == field && GrowthOf(uint32_t(uint64_t(wide)), now, sameConnection, &growth))
    wide = int64_t(uint64_t(wide) + growth);
  else
    wide = int64_t(now);
  field = Wrap32(int64_t(now));
}

// Whole seconds of a duration in ms, saturated at the 32-bit field's range
// (68 years).
int32_t SecondsOf(uint64_t ms) {
  const uint64_t seconds = ms / 1000;
  return seconds > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(seconds);
}

// Follows dwConnectDuration (ms, wrapping after 49.7 days) into SessionMs64
// and SessionDur, the same way as the byte counters.
void FollowDuration(MeterStateRecord& m, DWORD now, bool sameConnection) {
  uint32_t growth = 0;
  if (SecondsOf(m.SessionMs64) == m.SessionDur && GrowthOf(uint32_t(m.SessionMs64), now, sameConnection, &growth))
    m.SessionMs64 += growth;
  else
    m.SessionMs64 = now;
  m.SessionDur = SecondsOf(m.SessionMs64);
}

// A surplus whose 32-bit field was set elsewhere is taken as that field.
void FollowSurplus(int32_t field, int64_t& wide) {
  if (Wrap32(wide) != field) wide = field;
}

void ShowBox(LPCWSTR text, LPCWSTR caption) {
  if (boxOpen) return;
  boxOpen = true;
  MessageBoxW(0, text, caption, MB_OK);
  boxOpen = false;
}

void RequestRepaint(HWND window) { InvalidateRect(window, nullptr, FALSE); }


void StartSession(MeterStateRecord& m, HRASCONN connection, const WCHAR* name) {
  m.Connected = 1;
  int n = 0;
  for (; n < RAS_MaxEntryName && name[n] != 0; ++n) m.SessionName[n] = name[n];
  m.SessionName[n] = 0;
  GetLocalTime(&m.SessionStart);
  m.SessionCost = 0;
  m.InSurplus = 0;
  m.RoundSurplus = 0;
  m.SessionIn = 0;
  m.SessionOut = 0;
  m.SessionDur = 0;
  m.HourMark = 1;
  // The service counts from the moment the connection came up: 0 is the
  // previous reading of every counter.
  m.SessionIn64 = 0;
  m.SessionOut64 = 0;
  m.RoundSurplus64 = 0;
  m.InSurplus64 = 0;
  m.SessionMs64 = 0;
  m.SessionConn = connection;
  assert(IsSessionTracked(m) && "a new session starts with its 64-bit figures kept up");
}

// Takes the service's figures into the session.
void FollowStatistics(MeterStateRecord& m, HRASCONN connection, const RAS_STATS& stats) {
  // A new connection under the watched entry counts from its own start.
  const bool sameConnection = connection == m.SessionConn;
  m.SessionConn = connection;
  // The 32-bit fields take the counters as the phone does (wrapping past
  // 2 GiB); the 64-bit figures add the unsigned growth since the previous
  // poll, and the duration is kept the same way, so neither wraps.
  FollowDuration(m, stats.dwConnectDuration, sameConnection);
  // A service that counts in 64 bits gives the true figures of this very
  // answer: more than 4 GiB between two polls is then no wrap to guess.
  uint64_t received = 0, sent = 0;
  const bool wide = RasGetLinkTotals64(connection, &received, &sent) == 0;
  FollowByteCounter(m.SessionIn, m.SessionIn64, stats.dwBytesRcved, sameConnection, wide ? &received : nullptr);
  FollowByteCounter(m.SessionOut, m.SessionOut64, stats.dwBytesXmited, sameConnection, wide ? &sent : nullptr);
  m.SessionSpeed = stats.dwBps;
}

// Updates the running session: the figures from `stats`, or the previous
// ones when it is null (a failed reading); then, either way, the hourly
// rounding step that is due and the live cost at the current prices.
void UpdateSession(MeterStateRecord& m, HRASCONN connection, const RAS_STATS* stats) {
  if (stats != nullptr) FollowStatistics(m, connection, *stats);
  FollowSurplus(m.RoundSurplus, m.RoundSurplus64);
  FollowSurplus(m.InSurplus, m.InSurplus64);
  const TariffPrices prices = SelectPrices(m, m.SessionStart.wHour);
  ApplyHourlyRounding(m, prices.out);
  m.SessionCost = LiveCost(m, prices);
  // A poll takes the service's figures again: the 64-bit figures are kept
  // up, whatever set the 32-bit fields before.
  assert(IsSessionTracked(m) && m.SessionDur == SecondsOf(m.SessionMs64));
}

// The statistics step of a connected poll.
void PollStatistics(MeterStateRecord& rec, HRASCONN connection, const WCHAR* name) {
  RAS_STATS stats;
  std::memset(&stats, 0, sizeof stats);
  stats.dwSize = sizeof stats;
  const DWORD result = RasGetLinkStatistics(connection, 0, &stats);
  if (result == DWORD(E_INVALIDARG)) {
    ShowBox(u"Error get statit", name);
    return;
  }
  if (!rec.Connected) {
    StartSession(rec, connection, name);  // the figures just read wait for the next poll
    return;
  }
  // Any other failure keeps the session's previous figures for this poll;
  // the rest of the update goes on with them.
  UpdateSession(rec, connection, result == 0 ? &stats : nullptr);
}

}  // namespace

LPCWSTR ConnectionStateText(DWORD state) {
  static const char16_t* const kIntermediate[] = {
      u"port is about to be opened",
      u"port has been opened successfully",
      u"device is about to be connected",
      u"device has successfully connected",
      u"physical link has been established",
      u"authentication process is starting",
      u"authentication event has occurred",
      u"client has requested another attempt at authentication",
      u"server has requested a callback number",
      u"client has requested to change the password",
      u"projection phase is starting",
      u"link speed is being calculated",
      u"authentication request is being acknowledged",
      u"reauthentication (after callback) is starting",
      u"client has completed authentication successfully",
      u"line is about to disconnect in preparation for callback",
      u"client is delaying in order to give the modem time to reset itself",
      u"client is waiting for an incoming call",
      u"RAS projection information is available",
  };
  static const char16_t* const kPaused[] = {
      u"state corresponds to the terminal state",
      u"requesting new user authentication credentials",
      u"state corresponds to the callback state",
      u"password has expired",
  };
  if (state <= RASCS_Projected) return kIntermediate[state];
  if (state >= RASCS_Interactive && state <= RASCS_PasswordExpired) return kPaused[state - RASCS_Interactive];
  if (state == RASCS_Disconnected) return u"connection has failed or is inactive";
  return nullptr;
}

void PollConnection(MeterStateRecord& m, HWND window) {
  if (m.ConnectPending.load(std::memory_order_relaxed) != 0) m.ConnectPending.store(0, std::memory_order_relaxed);

  RASCONN connections[kMaxConnections];
  DWORD count = 0;
  const DWORD enumResult = ListActiveConnections(connections, &count);
  if (enumResult != 0) {
    WCHAR text[64];
    _snwprintf(text, 64, u"RasEnumConnections Error: %ld", LONG(enumResult));
    ShowBox(text, u"RAS");
    return;
  }
  if (count == 0) {
    m.StatusMode = 0;
    CloseSession(m);
    RequestRepaint(window);
    return;
  }

  // The last record that matches is the watched connection.
  const RASCONN* watched = nullptr;
  for (DWORD i = 0; i < count; ++i)
    if (IsWatchedEntry(m, connections[i].szEntryName)) watched = &connections[i];
  if (watched == nullptr) {
    CloseSession(m);
    RequestRepaint(window);
    return;
  }
  const WCHAR* name = watched->szEntryName;

  RASCONNSTATUS status;
  std::memset(&status, 0, sizeof status);
  status.dwSize = sizeof status;
  const DWORD statusResult = RasGetConnectStatus(watched->hrasconn, &status);
  if (statusResult != 0) {
    m.Connected = 0;  // the session is dropped: neither folded nor logged
    WCHAR text[64];
    _snwprintf(text, 64, u"RasGetConnectStatus Error: %ld", LONG(statusResult));
    ShowBox(text, name);
    return;
  }

  const DWORD state = status.rasconnstate;
  if (LPCWSTR stateText = ConnectionStateText(state)) {
    m.StatusMode = 1;
    _snwprintf(m.SessionName, kSessionNameChars, u"%s - %s", name, stateText);
  } else if (state == RASCS_Connected) {
    m.StatusMode = 0;
    PollStatistics(m, watched->hrasconn, name);
  }
  RequestRepaint(window);
}
