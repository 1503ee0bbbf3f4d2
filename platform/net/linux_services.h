// The Linux backend of the network services. One class, one mutex over its
// tables; its operations live in three files by service:
// linux_ras.cpp (entries, connections, states, statistics, hang-up),
// linux_connmgr.cpp (connect requests), linux_tapi.cpp (signal level).
//
// Connections: every interface that is administratively up is an active
// connection; one that is up and running is connected (8192), one still
// waiting for its carrier or lower layer is in RASCS_ConnectDevice (2), one
// that is dormant (typically waiting for authentication) in
// RASCS_Authenticate (5). At most kMostConnections are listed: with more
// links up, the watched entry and then the others by name, so the watched
// link is metered however many containers have a veth up. The handle of a
// connection names one link instance, (interface name, ifindex), and stays
// the same for that instance while it exists; an instance that is gone is
// forgotten (a bounded list of retired handles still answers
// "disconnected" for a while).
//
// Where the links are learnt: with the real /sys, from the kernel's link
// notifications (LinkWatch), drained at each look, plus a rare rescan; the
// counted link's counters are read with pread from files kept open. With a
// fixture root (tests), every look rescans the tree.
//
// Statistics count from the moment the link came up: the counters of the
// first notification or look of the stretch in which it was not yet
// connected (the kernel says "up" up to a second after traffic can flow),
// else those of the first look (a link already up at start; a saved
// baseline of the same boot and instance may stand in, see SaveBaseline).
// The count ends when the backend sees the interface down or gone.
//
// The watched entry's periods: with notifications, a thread takes in the
// kernel's link messages as they come, so a period of the watched link
// starts and ends at the moments the kernel reported, with the counters its
// messages carried then. An ended period stays listed as a connected entry
// (its own handle, its final figures) until its statistics have been
// answered as often as a session needs to take them in (twice when no
// answer came while it was up, else once), and is then left out of one
// listing, so the caller closes the session with every byte of it before a
// later period shows. Periods that ended before any answer are merged.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ce/net_linux.h"
#include "net/linux_counters.h"
#include "net/linux_linkwatch.h"
#include "net/linux_spawn.h"
#include "net/linux_sysfs.h"
#include "net/linux_worker.h"
#include "net/services.h"

namespace ce::linuxnet {

// Depth of this thread's LinuxObserverScope (ce/net_linux.h): > 0 while its
// calls only look.
int& ObserverDepth();
inline bool Observing() { return ObserverDepth() > 0; }
// True while this thread's innermost LinuxObserverScope may answer from the
// item's own last look.
bool& ObserverTakesItemsLook();
inline bool TakingItemsLook() { return Observing() && ObserverTakesItemsLook(); }

// The generic failure of a tool run that is not a missing privilege.
constexpr DWORD kErrorGenFailure = 31;
// Most active connections listed (the phone's own list holds 20).
constexpr size_t kMostConnections = 20;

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

  DWORD RasGetLinkTotals64(HRASCONN hRasConn, uint64_t* received, uint64_t* sent) override;

  // The saved baseline (see ce/net_linux.h).
  bool SaveBaseline(std::string_view saveTag);
  bool RestoreBaseline(std::string_view currentTag);
  // Takes an interface down on the command worker, not waited for.
  bool HangUpLink(const std::string& name);
  // Instances remembered (handles), for tests of forgetting.
  size_t RememberedInstances();

 private:
  // One connection being counted, by interface name.
  struct Tracked {
    HRASCONN handle = 0;      // handle of the current instance
    uint32_t ifindex = 0;
    uint64_t firstUpMs = 0;   // when the backend first saw it connected (or the restored count's time began)
    uint64_t heldMs = 0;      // the moment up to which the caller holds the count's time
    bool baselineValid = false;
    LinkTotals totals{};
    uint64_t speedBps = 0;    // 0 unknown
    CounterFiles files;       // kept open with link notifications
    // What the caller holds of the count: the reading and the totals of
    // the last statistics answer, or those of the count's start while the
    // caller has had at most its session-starting answer (whose figures it
    // does not keep).
    bool answered = false;
    CounterReading answeredReading{};
    uint64_t answeredRx = 0;
    uint64_t answeredTx = 0;
    uint32_t answers = 0;     // statistics answers given for this period
    bool lastValid = false;   // the 64-bit totals of the last answer
    uint64_t lastRx = 0;
    uint64_t lastTx = 0;
    CounterReading startReading{};
    uint64_t startRx = 0;     // the totals the count started from
    uint64_t startTx = 0;
    // The item's readings of the counters (each counts one), whether the
    // last was good, and the one an observer last answered from.
    uint64_t itemReadings = 0;
    bool itemReadValid = false;
    uint64_t readingsTaken = 0;
  };
  // A period of the watched link that has ended, shown until taken in.
  struct Ended {
    HRASCONN handle = 0;
    std::string name;
    std::u16string entry;
    uint64_t rx = 0;          // the period's final totals
    uint64_t tx = 0;
    uint64_t durationMs = 0;  // from the link's coming up to its end
    uint64_t speedBps = 0;
    uint64_t endedMs = 0;
    uint32_t answersLeft = 0; // statistics answers still to give
    bool presented = false;   // answered since it ended: no merging
    // What the caller holds of it (as Tracked::answered...).
    CounterReading heldReading{};
    uint64_t heldRx = 0;
    uint64_t heldTx = 0;
  };
  struct Instance {
    std::string name;
    uint32_t ifindex;
  };
  // An interface as the backend last saw it.
  struct Link {
    LinkSample sample;        // its state (counters: see Observe)
    std::u16string entry;     // its entry name
    bool shown = false;       // listed at all (loopback, UTF-8)
    bool present = false;     // mark of the rescan in progress
    bool countersReadable = false;  // at the last look that read them
    // Counters from before the link came up (the first notification or
    // look of the stretch not counted), for the baseline when it does.
    bool upCountersValid = false;
    CounterReading upCounters{};
    // When a notification first told it up (administratively) in the
    // stretch not counted: its period starts there. 0: not told.
    uint64_t upMs = 0;
  };
  // A baseline taken up from the saved file, used once.
  struct Restored {
    uint32_t ifindex;
    CounterReading reading;
    uint64_t rxCarry;
    uint64_t txCarry;
    uint64_t heldMs;  // up to when the save held the count's time (0: unknown)
  };
  // An active connection as RasEnumConnections lists it.
  struct Listed {
    HRASCONN handle;
    std::u16string_view entryName;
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
  bool WriteBaselineFile(size_t size);
  // Builds and writes the file: a generation tagged saveTag, and beside it
  // the one before (rewrite: the newest is written again for the same save,
  // keeping the one before it). Caller holds mutex_.
  bool WriteGenerations(std::string_view saveTag, bool rewrite);
  void RewriteCurrentGeneration();
  // The instance a handle names, if this service gave it out and it still
  // exists; takes mutex_.
  std::optional<Instance> FindInstance(HRASCONN handle);
  // Handle of an instance, made on first sight; caller holds mutex_.
  HRASCONN HandleFor(const std::string& name, uint32_t ifindex);
  // Folds one look at a link into the tracking table; caller holds mutex_.
  LinkPhase Observe(const LinkSample& sample, uint64_t now);
  // Ends the count of a tracked link: an ended period when it is the
  // watched entry's. Caller holds mutex_.
  void EndCount(std::map<std::string, Tracked>::iterator it, uint64_t now);
  bool IsWatched(const std::u16string& entry) const { return !watchedEntry_.empty() && entry == watchedEntry_; }
  std::u16string EntryOf(const std::string& name) const;
  Ended* FindEnded(HRASCONN handle);
  // Fills a statistics record with a count's figures now.
  void FillFigures(const Tracked& t, uint64_t now, RAS_STATS* stats);
  // Fills a statistics record with an ended period's figures; one answer.
  void AnswerEnded(Ended* ended, RAS_STATS* stats);
  // Takes the host's watched entry (asked without mutex_); caller holds mutex_.
  void UpdateWatchedEntry(std::u16string watched);
  // Makes a handle no longer issued answer "disconnected" for a while.
  void RetireHandle(HRASCONN handle);
  // Drops ended periods kept far longer than any caller's pace.
  void ExpireEnded(uint64_t now);
  // The thread that takes in link notifications as they come.
  void WatchLoop();
  // The baseline of a link first seen connected; caller holds mutex_.
  // Answers the moment up to which a restored baseline's save held the
  // count's time (0: none restored, or not known).
  uint64_t StartCount(Tracked* t, Link* link, const LinkSample& s);

  // The view of the links (linux_links.cpp); caller holds mutex_.
  // Brings links_ up to date: drains the notifications, rescans when due.
  void Refresh(uint64_t now);
  void Rescan(uint64_t now);
  // A fresh look at one link (sysfs), or its end when it is gone.
  void Look(const LinkSample& sample, uint64_t now);
  void LookAgain(const std::string& name, uint64_t now);
  void OnEvent(const LinkEvent& event, uint64_t now);
  // Forgets an interface: its state, its count and its handles.
  void Forget(std::string name, uint64_t now);
  void Retire(const std::string& name, uint32_t ifindex);
  bool Retired(HRASCONN handle) const;
  // The link's state for a status or statistics answer: with notifications
  // the view of this poll; without, read again. Null when it is gone.
  const Link* Current(const std::string& name, uint64_t now);
  bool UsesEvents() const { return watch_ && watch_->Available(); }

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
  std::unique_ptr<LinkWatch> watch_;  // null with a fixture root
  bool scanned_ = false;
  uint64_t lastScanMs_ = 0;
  std::vector<std::string> changed_;  // names notified in this drain
  std::vector<std::string> scanNames_;  // reused by every rescan
  std::map<std::string, Link> links_;
  std::vector<Listed> listed_;        // reused by every listing
  std::map<std::string, Restored> restored_;
  // The saved baseline: this boot, the file's temporary, the generation
  // the next save keeps beside its own, and the buffer a save is built in.
  std::string bootId_;
  int baselineFd_ = -1;  // the file, kept open for writes in place
  std::array<char, 4096> older_{};
  size_t olderSize_ = 0;
  bool olderHasLinks_ = true;  // unknown at start: write the first save
  std::array<char, 4096> previous_{};  // the generation before older_
  size_t previousSize_ = 0;
  bool previousHasLinks_ = false;
  std::string currentTag_;  // the save older_ goes with (the file in place)
  std::array<char, 8192> fileBuffer_{};
  std::array<HRASCONN, 64> retired_{};
  size_t retiredNext_ = 0;
  std::map<std::pair<std::string, uint32_t>, HRASCONN> handleOf_;
  std::map<HRASCONN, Instance> instanceOf_;
  HRASCONN nextHandle_ = 1;
  std::map<std::string, Tracked> tracked_;
  std::map<std::string, std::deque<Ended>> ended_;  // by name, oldest first
  std::u16string watchedEntry_;  // asked at a listing when it may have changed
  // connectTargetChanges' answer when the target was last asked; the
  // largest value means never (always asked).
  std::atomic<uint64_t> targetAskedAt_{UINT64_MAX};
  // The item's listings (each counts one) and the one an observer last
  // answered from (TakingItemsLook): taken once, then read afresh.
  std::atomic<uint64_t> itemListings_{0};
  std::atomic<uint64_t> listingsTaken_{0};
  std::vector<std::string> skipped_;  // names an ended period stands in for (reused)
  bool watchedCameUp_ = false;  // a notification started the watched count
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
  int stopWatchFd_ = -1;  // an eventfd that ends the watch thread
  std::thread watchThread_;
};

}  // namespace ce::linuxnet
