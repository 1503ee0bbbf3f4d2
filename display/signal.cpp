// Signal level reader: one full telephony sequence per reading (initialise,
// per device negotiate and read capabilities, open the cellular line, read
// its status, shut down); nothing is kept between readings.
#include "display/signal.h"

#include <cstring>

#include "ce/tapi.h"
#include "core/meter_state.h"

namespace {

constexpr DWORD kApiVersion = 0x20000;
constexpr DWORD kApiLow = 0x10003, kApiHigh = 0x20002;
constexpr DWORD kExtLow = 0x10000, kExtHigh = 0x10001;
constexpr DWORD kDevCapsBytes = 1316;
constexpr DWORD kPrivileges = LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER;            // 6
constexpr DWORD kMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM;       // 0x14
// A service that reports more devices than this is not scanned past it, so a
// broken device count cannot keep painting busy.
constexpr DWORD kMaxDevices = 1024;

constexpr char16_t kCellularLine[] = u"Cellular Line";

WCHAR FoldCase(WCHAR c) { return (c >= u'a' && c <= u'z') ? WCHAR(c - u'a' + u'A') : c; }

// True when the capabilities name the line "Cellular Line", compared without
// regard to case; the name is read only where it lies inside the buffer.
bool IsCellularLine(const unsigned char* buffer, DWORD bufferBytes) {
  LINEDEVCAPS caps;
  std::memcpy(&caps, buffer, sizeof caps);
  DWORD offset = caps.dwLineNameOffset, size = caps.dwLineNameSize;
  if (offset > bufferBytes || size > bufferBytes - offset) return false;
  DWORD chars = size / 2;
  const unsigned char* name = buffer + offset;
  const DWORD wanted = sizeof kCellularLine / sizeof kCellularLine[0] - 1;
  DWORD length = 0;
  for (; length < chars; ++length) {
    WCHAR c;
    std::memcpy(&c, name + 2 * length, 2);  // the offset need not be aligned
    if (c == 0) break;
    if (length >= wanted || FoldCase(c) != FoldCase(kCellularLine[length])) return false;
  }
  return length == wanted;
}

}  // namespace

int32_t SignalPercent(DWORD raw) {
  if (raw < 1310) return 0;
  if (raw > 64225) return 100;
  return int32_t((raw - 1310) / 630);
}

LONG ReadSignalLevel(int32_t* level) {
  HLINEAPP app = 0;
  DWORD devices = 0;
  DWORD apiVersion = kApiVersion;
  LINEINITIALIZEEXPARAMS params;
  std::memset(&params, 0, sizeof params);
  params.dwTotalSize = sizeof params;
  params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
  LONG result = lineInitializeEx(&app, 0, nullptr, u"ZOZAVedadi", &devices, &apiVersion, &params);
  if (result != 0) return result;

  if (devices > kMaxDevices) devices = kMaxDevices;
  for (DWORD device = 0; device < devices; ++device) {
    DWORD negotiated = 0, extVersion = 0;
    if (lineNegotiateAPIVersion(app, device, kApiLow, kApiHigh, &negotiated, nullptr) != 0) continue;
    if (lineNegotiateExtVersion(app, device, negotiated, kExtLow, kExtHigh, &extVersion) != 0) continue;
    alignas(LINEDEVCAPS) unsigned char caps[kDevCapsBytes] = {};
    reinterpret_cast<LINEDEVCAPS*>(caps)->dwTotalSize = kDevCapsBytes;
    if (lineGetDevCaps(app, device, negotiated, extVersion, reinterpret_cast<LINEDEVCAPS*>(caps)) != 0) continue;
    if (!IsCellularLine(caps, kDevCapsBytes)) continue;
    HLINE line = 0;
    if (lineOpen(app, device, &line, negotiated, extVersion, 0, kPrivileges, kMediaModes, nullptr) != 0) continue;
    LINEDEVSTATUS status;
    std::memset(&status, 0, sizeof status);
    status.dwTotalSize = sizeof status;
    if (lineGetLineDevStatus(line, &status) == 0) *level = SignalPercent(status.dwSignalLevel);
    break;  // the line is open: scan no further; the shutdown closes it
  }
  return lineShutdown(app);
}

void RefreshSignalLevel(MeterStateRecord& rec) {
  if (!rec.sigline || (rec.Connected != 0 && rec.noslon != 0)) return;
  int32_t level = rec.SignalLevel;
  ReadSignalLevel(&level);
  rec.SignalLevel = level;
}
