// The telephony line service on Linux: where ModemManager runs and knows a
// modem, one line device, "Cellular Line", whose signal level is the modem's
// signal quality; otherwise no devices at all. mmcli is slow for a call
// made at every paint, so the reading is taken on a worker at most every
// few seconds and each use of the service answers from the last reading.
#include <cstring>

#include "net/linux_services.h"
#include "net/linux_tools.h"
#include "net/records.h"

namespace ce::linuxnet {

namespace {

// Answers the line calls from a cached signal percentage and leaves each renewal to the modem_
// worker. LineInitializeEx copies the cached value into a new LineApp and may post RefreshModem;
// the later calls look the app up and read that copy, so a new reading reaches only apps
// initialized after it. App and line handles are drawn from the one counter nextLine_, and mutex_
// guards the maps, the counter and the cached reading. A line can be opened only under an app
// whose copy holds a percentage.
constexpr uint64_t kModemFreshMs = 10'000;      // a reading this young is not renewed
constexpr uint64_t kModemRetryMs = 60'000;      // after a failed reading, wait this long
constexpr uint32_t kModemTimeoutMs = 5000;
constexpr DWORD kServiceVersion = 0x20000;      // the API version the service runs
constexpr DWORD kLowestVersion = 0x10003;
constexpr DWORD kExtVersion = 0x10000;
constexpr char16_t kLineName[] = u"Cellular Line";

}  // namespace

// Runs mmcli up to three times, each with its own 5000 ms limit, without holding mutex_, so line
// calls go on answering meanwhile. The lock is taken only to publish. A failed reading is
// published too: it replaces an earlier percentage with none, and apps initialized after that see
// no device.
void LinuxServices::RefreshModem() {
  std::optional<uint32_t> percent;
  CommandResult r = Run("mmcli", {"-m", "any", "--output-keyvalue"}, kModemTimeoutMs);
  if (r.Succeeded()) percent = ParseMmcliSignalQuality(r.out);
  if (!percent) {
    // Older mmcli without "any": find the first modem's number.
    CommandResult list = Run("mmcli", {"-L", "--output-keyvalue"}, kModemTimeoutMs);
    std::optional<uint32_t> modem = list.Succeeded() ? ParseMmcliFirstModem(list.out) : std::nullopt;
    if (modem) {
      r = Run("mmcli", {"-m", std::to_string(*modem), "--output-keyvalue"}, kModemTimeoutMs);
      if (r.Succeeded()) percent = ParseMmcliSignalQuality(r.out);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  modemPercent_ = percent;
  modemReadMs_ = NowMs();
  // LineInitializeEx takes 0 to mean "never read", so a clock that answers 0 is stored as 1.
  if (modemReadMs_ == 0) modemReadMs_ = 1;
  // Cleared under the same lock that publishes the reading, so a caller that finds no refresh
  // pending also finds its result.
  modemRefreshing_ = false;
}

LONG LinuxServices::LineInitializeEx(HLINEAPP* lphLineApp, LPCWSTR /*name*/, DWORD* lpdwNumDevs,
                                     DWORD* lpdwAPIVersion, LINEINITIALIZEEXPARAMS* params) {
  // The tool lookup comes before the lock, so other line calls do not wait for it.
  bool available = options_.useModemManager && !FindTool(options_.toolDirs, "mmcli").empty();
  std::lock_guard<std::mutex> lock(mutex_);
  if (available && !modemRefreshing_) {
    uint64_t now = NowMs();
    uint64_t age = now - modemReadMs_;
    // With a percentage the reading is renewed from an age of 10000 ms, without one from 60000 ms.
    // A good reading taken at 5000 is kept at 14999 and renewed at 15000.
    if (modemReadMs_ == 0 || age >= (modemPercent_ ? kModemFreshMs : kModemRetryMs)) {
      // Set before the lock is released, so a second caller cannot queue another refresh while
      // this one is pending. The present call still answers from the older reading.
      modemRefreshing_ = true;
      modem_.Post([this] { RefreshModem(); });
    }
  }
  HLINEAPP app = nextLine_++;
  // Steps the counter past 0 and INVALID_HANDLE_VALUE before the next handle is taken from it;
  // LineOpen does the same.
  if (nextLine_ == 0 || nextLine_ == INVALID_HANDLE_VALUE) nextLine_ = 1;
  // When mmcli is gone or switched off, a percentage still in the cache is ignored and the app has
  // no device.
  lineApps_[app] = LineApp{available ? modemPercent_ : std::nullopt};
  *lphLineApp = app;
  *lpdwNumDevs = lineApps_[app].percent ? 1 : 0;
  // A version of 0 or above the service's becomes 0x20000; a lower one, such as 0x10004, is left
  // as the caller gave it.
  if (*lpdwAPIVersion > kServiceVersion || *lpdwAPIVersion == 0) *lpdwAPIVersion = kServiceVersion;
  params->dwNeededSize = sizeof(LINEINITIALIZEEXPARAMS);
  params->dwUsedSize = sizeof(LINEINITIALIZEEXPARAMS);
  params->hEvent = 0;
  return 0;
}

LONG LinuxServices::LineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD low,
                                            DWORD high, DWORD* lpdwAPIVersion,
                                            LINEEXTENSIONID* lpExtensionID) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto app = lineApps_.find(hLineApp);
  if (app == lineApps_.end()) return LINEERR_INVALAPPHANDLE;
  if (dwDeviceID != 0 || !app->second.percent) return LINEERR_BADDEVICEID;
  // The caller's range must overlap 0x10003..0x20000, and the answer is the highest version in
  // both. 0x10003..0x30000 gives 0x20000, 0x10000..0x10004 gives 0x10004, and a low of 0x20001 is
  // refused.
  if (low > high || high < kLowestVersion || low > kServiceVersion)
    return LINEERR_INCOMPATIBLEAPIVERSION;
  *lpdwAPIVersion = high < kServiceVersion ? high : kServiceVersion;
  std::memset(lpExtensionID, 0, sizeof *lpExtensionID);
  return 0;
}

LONG LinuxServices::LineNegotiateExtVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD /*api*/,
                                            DWORD low, DWORD high, DWORD* lpdwExtVersion) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto app = lineApps_.find(hLineApp);
  if (app == lineApps_.end()) return LINEERR_INVALAPPHANDLE;
  if (dwDeviceID != 0 || !app->second.percent) return LINEERR_BADDEVICEID;
  if (low > high || low > kExtVersion || high < kExtVersion) return LINEERR_INCOMPATIBLEEXTVERSION;
  *lpdwExtVersion = kExtVersion;
  return 0;
}

LONG LinuxServices::LineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD /*api*/,
                                   DWORD /*ext*/, LINEDEVCAPS* caps) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto app = lineApps_.find(hLineApp);
  if (app == lineApps_.end()) return LINEERR_INVALAPPHANDLE;
  if (dwDeviceID != 0 || !app->second.percent) return LINEERR_BADDEVICEID;
  // A buffer too small for the name still returns 0; the caller learns of it from dwNeededSize
  // being larger than dwTotalSize.
  ce::net::FillDevCaps(kLineName, LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM, 0, caps);
  return 0;
}

LONG LinuxServices::LineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD /*api*/,
                             DWORD /*ext*/, DWORD_PTR /*instance*/, DWORD /*privileges*/,
                             DWORD /*mediaModes*/) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto app = lineApps_.find(hLineApp);
  if (app == lineApps_.end()) return LINEERR_INVALAPPHANDLE;
  if (dwDeviceID != 0 || !app->second.percent) return LINEERR_BADDEVICEID;
  HLINE line = nextLine_++;
  if (nextLine_ == 0 || nextLine_ == INVALID_HANDLE_VALUE) nextLine_ = 1;
  lines_[line] = hLineApp;
  *lphLine = line;
  return 0;
}

LONG LinuxServices::LineGetLineDevStatus(HLINE hLine, LINEDEVSTATUS* status) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto line = lines_.find(hLine);
  if (line == lines_.end()) return LINEERR_INVALLINEHANDLE;
  // at() finds the app because LineOpen stores only handles it has looked up, and LineShutdown
  // removes an app's lines together with the app under the same lock.
  const LineApp& app = lineApps_.at(line->second);
  // Must come before the fields are set, since it zeroes all of the record after its size field.
  ce::net::ClearLineDevStatus(status);
  status->dwNumOpens = 1;
  status->dwSignalLevel = PercentToRawSignal(app.percent.value_or(0));
  return 0;
}

LONG LinuxServices::LineClose(HLINE hLine) {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_.erase(hLine) == 1 ? 0 : LINEERR_INVALLINEHANDLE;
}

LONG LinuxServices::LineShutdown(HLINEAPP hLineApp) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (lineApps_.erase(hLineApp) == 0) return LINEERR_INVALAPPHANDLE;
  // erase returns the entry after the removed one, which keeps the loop's iterator valid. A line
  // left behind here would make at() in LineGetLineDevStatus throw.
  for (auto it = lines_.begin(); it != lines_.end();)
    it = it->second == hLineApp ? lines_.erase(it) : std::next(it);
  return 0;
}

}  // namespace ce::linuxnet
