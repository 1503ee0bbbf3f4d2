// The Linux backend of the network services. One class, one mutex over its
// tables; its operations live in three files by service:
// linux_ras.cpp (entries, connections, states, statistics, hang-up),
// linux_connmgr.cpp (connect requests), linux_tapi.cpp (signal level).
//
// Connections: every interface that is administratively up is an active
// connection; one that is up and running is connected (8192), one still
// waiting for its carrier or lower layer is in RASCS_ConnectDevice (2), one
// that is dormant (typically waiting for authentication) in
// RASCS_Authenticate (5). The handle of a connection names one link
// instance, (interface name, ifindex), and stays the same for that instance
// as long as the backend lives.
//
// Statistics count from the moment the backend first saw the interface
// connected; the count ends when the backend sees the interface down or gone.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ce/net_linux.h"
#include "net/linux_counters.h"
#include "net/linux_spawn.h"
#include "net/linux_sysfs.h"
#include "net/linux_worker.h"
#include "net/services.h"

namespace ce::linuxnet {

// The generic failure of a tool run that is not a missing privilege.
constexpr DWORD kErrorGenFailure = 31;

class LinuxServices : public ce::net::Services {
 public:
  explicit LinuxServices(const ce::net::LinuxOptions& options);
  ~LinuxServices() override;

  DWORD RasEnumConnections(RASCONN* lprasconn, DWORD* lpcb, DWORD* lpcConnections) override;
  DWORD RasGetConnectStatus(HRASCONN hrasconn, RASCONNSTATUS* lprasconnstatus) override;
  DWORD RasGetLinkStatistics(HRASCONN hRasConn, DWORD dwSubEntry, RAS_STATS* lpStatistics) override;
  DWORD RasHangUp(HRASCONN hrasconn) override;
  DWORD RasEnumEntries(RASENTRYNAME* lprasentryname, DWORD* lpcb, DWORD* lpcEntries) override;

  HRESULT MapUrlToDestination(LPCWSTR pwszURL, GUID* pguid, DWORD* pdwIndex) override;
  HRESULT EstablishConnection(const CONNMGR_CONNECTIONINFO& info, HANDLE* phConnection) override;
  HRESULT GetConnectionStatus(HANDLE hConnection, DWORD* pdwStatus) override;
  HRESULT ReleaseConnection(HANDLE hConnection, LONG lCache) override;

  LONG LineInitializeEx(HLINEAPP* lphLineApp, LPCWSTR lpszFriendlyAppName, DWORD* lpdwNumDevs,
                        DWORD* lpdwAPIVersion, LINEINITIALIZEEXPARAMS* params) override;
  LONG LineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion,
                               DWORD dwAPIHighVersion, DWORD* lpdwAPIVersion,
                               LINEEXTENSIONID* lpExtensionID) override;
  LONG LineNegotiateExtVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion,
                               DWORD dwExtLowVersion, DWORD dwExtHighVersion,
                               DWORD* lpdwExtVersion) override;
  LONG LineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD dwExtVersion,
                      LINEDEVCAPS* lpLineDevCaps) override;
  LONG LineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD dwAPIVersion,
                DWORD dwExtVersion, DWORD_PTR dwCallbackInstance, DWORD dwPrivileges,
                DWORD dwMediaModes) override;
  LONG LineGetLineDevStatus(HLINE hLine, LINEDEVSTATUS* lpLineDevStatus) override;
  LONG LineClose(HLINE hLine) override;
  LONG LineShutdown(HLINEAPP hLineApp) override;

  // 64-bit totals of a counted connection (see GetLinuxLinkTotals).
  bool LinkTotals64(HRASCONN connection, uint64_t* received, uint64_t* sent);

 private:
  // One connection being counted, by interface name.
  struct Tracked {
    HRASCONN handle = 0;      // handle of the current instance
    uint32_t ifindex = 0;
    uint64_t firstUpMs = 0;   // when the backend first saw it connected
    bool baselineValid = false;
    LinkTotals totals{};
    uint64_t speedBps = 0;    // 0 unknown
  };
  struct Instance {
    std::string name;
    uint32_t ifindex;
  };
  // A destination network: the interface or NetworkManager profile to bring up.
  struct Destination {
    std::string target;
    bool profile;
  };
  struct Request {
    uint32_t destination;             // index into destinations_
    uint64_t startMs;
    std::shared_ptr<JobOutcome> job;  // the connect command
  };
  struct LineApp {
    std::optional<uint32_t> percent;  // the reading this use of the service sees
  };

  uint64_t NowMs() const;
  // Interfaces the service shows (valid, UTF-8, loopback as configured).
  bool Shown(const LinkSample& sample) const;
  // The instance a handle names, if this service gave it out; takes mutex_.
  std::optional<Instance> FindInstance(HRASCONN handle);
  // Handle of an instance, made on first sight; caller holds mutex_.
  HRASCONN HandleFor(const std::string& name, uint32_t ifindex);
  // Folds one look at a link into the tracking table; caller holds mutex_.
  LinkPhase Observe(const LinkSample& sample, uint64_t now);
  // Runs a tool found in toolDirs; a tool not found is a failed run.
  CommandResult Run(std::string_view tool, const std::vector<std::string>& args,
                    uint32_t timeoutMs) const;
  // NetworkManager answers (cached for a while); never called with mutex_ held.
  bool NetworkManagerRuns();
  // Takes an interface down (nmcli, else ip); writes a clear message to
  // standard error when it fails. Runs on the worker.
  bool RunHangUp(const std::string& name);
  bool RunConnect(const Destination& destination);
  // A failed hang-up or connect: on standard error, and to the host's
  // LinuxOptions::onFailure. Any thread; never with mutex_ held.
  void ReportFailure(const std::string& message) const;
  // Refreshes the modem reading; runs on the modem worker.
  void RefreshModem();

  const ce::net::LinuxOptions options_;
  const SysfsReader sysfs_;

  std::mutex mutex_;  // guards everything below except the workers
  std::map<std::pair<std::string, uint32_t>, HRASCONN> handleOf_;
  std::map<HRASCONN, Instance> instanceOf_;
  HRASCONN nextHandle_ = 1;
  std::map<std::string, Tracked> tracked_;
  std::vector<Destination> destinations_;
  std::map<HANDLE, Request> requests_;
  HANDLE nextRequest_ = 1;
  std::map<HLINEAPP, LineApp> lineApps_;
  std::map<HLINE, HLINEAPP> lines_;
  HANDLE nextLine_ = 1;
  std::optional<uint32_t> modemPercent_;  // last reading of ModemManager
  uint64_t modemReadMs_ = 0;              // when it was taken (0: never)
  bool modemRefreshing_ = false;

  std::mutex nmMutex_;                    // guards the two below and the check itself
  std::optional<bool> nmRuns_;
  uint64_t nmCheckedMs_ = 0;

  // Declared last: destroyed first, so no job outlives the tables above.
  Worker commands_;
  Worker modem_;
};

}  // namespace ce::linuxnet
