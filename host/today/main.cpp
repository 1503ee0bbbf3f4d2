// norvane-today: the Today screen on this machine. It provisions the device
// folder, loads the item library as the phone's shell would, and runs the
// message loop until SIGINT or SIGTERM (SIGHUP asks the item to reload its
// settings). Headless, it prints the item's line of text (or a status-bar
// JSON object) at every paint; with a metrics folder it keeps a metrics file.
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "ce/debug.h"
#include "ce/device.h"
#include "ce/gdi_debug.h"
#include "ce/net_linux.h"
#include "ce/net_script.h"
#include "ce/registry.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "host/common/connections.h"
#include "host/common/device_home.h"
#include "host/common/host_checks.h"
#include "host/common/host_notice.h"
#include "host/common/instance_lock.h"
#include "host/common/item_path.h"
#include "host/common/provision.h"
#include "host/common/save_report.h"
#include "host/common/route_follow.h"
#include "host/common/watch_checks.h"
#include "host/common/stop_request.h"
#include "host/common/text_line.h"
#include "host/common/today_screen.h"
#include "host/today/history_feed.h"
#include "host/today/options.h"
#include "host/today/quota_feed.h"
#include "host/figures/session_writer.h"
#include "host/figures/today_output.h"
#include "host/today/window_presenter.h"
#include "host/mqtt/feed.h"

namespace {

constexpr UINT kReloadMessage = WM_USER + 1;
// The item's counter file; the network service's baseline lives beside it
// and is saved with each of its versions (see StartLinuxNetwork).
constexpr const char16_t* kCounterFile = u"\\windows\\nv.need";
constexpr const char* kBaselineFile = "/windows/nv.need.link";
constexpr uint32_t kSavedUnitBytes = 1024;  // the counter file holds whole kilobytes

std::atomic<bool> g_stopWatching{false};
uint64_t g_paintLimit = 0;
bool g_windowed = false;  // the desktop window shows the screen: no text lines
std::string g_connection;  // the metered connection's name, for the metrics
// The real device follows the default route while no entry is chosen.
bool g_followRoute = false;
std::string g_routeNotice;  // told at start, once the screen is up
uint64_t g_routeCheckedMs = 0;
// False once a look found an entry the user chose: no look until a settings
// change (a reload, or the item watching another entry) may undo it.
bool g_routeLooks = true;
// The item window, for the network service's thread: a timer message of the
// host's own identifier makes the item poll at once (its ticks take any).
std::atomic<HWND> g_itemWindow{0};
constexpr UINT_PTR kPollNowTimer = 2;
void PollNow() {
  if (HWND window = g_itemWindow.load()) PostMessageW(window, WM_TIMER, kPollNowTimer, 0);
}
constexpr uint64_t kRouteCheckMs = 2000;
constexpr const char* kRouteFile = "/.norvane.route";  // the interface the meter chose
constexpr const char* kAdvanceFile = "/.norvane.advances";  // the fonts' advances, a cache

// The device this run is on, chosen once from --simulated: every difference
// between the simulated and the real device is one of these, and nothing
// else asks which device it is.
struct DeviceChoice {
  ce::device::Kind kind;
  const char* noWindow;  // why the desktop window cannot be had; null: it can
  bool clockTimer;       // the title bar's time follows the machine's clock
  // The device folder when none is given; *temporary: removed at the end.
  bool (*defaultFolder)(std::string* root, bool* temporary, std::string* error);
  // What a first start provisions; *route set: the meter follows the default
  // route while no entry is chosen, starting as it says.
  void (*firstStart)(today::ProvisionOptions* provision, std::optional<today::RouteStart>* route);
  // Installs the network services; true when a running session's counts
  // go on from the last save.
  bool (*startNetwork)(const std::string& root);
  int (*run)(const today::TodayOptions& options);  // runs until a stop; the exit status
};
const DeviceChoice* g_device = nullptr;

// The watched entry as the settings store holds it, for the Linux backend's
// connect requests: "connect" (UTF-16LE, whole field) under the settings key.
std::u16string ReadConnectValue() {
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, today::kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  WCHAR field[kConnectChars + 1] = {};
  DWORD size = kConnectChars * sizeof(WCHAR);
  LONG rc = RegQueryValueExW(key, kConnectValueName, nullptr, nullptr, reinterpret_cast<BYTE*>(field), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return {};
  return std::u16string(field);
}

// At most every 2 s, after a paint: a default route that moved while the
// meter follows it changes the watched entry, told once, and the item
// reloads its settings.
void FollowRouteAfterPaint() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t now = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  if (now - g_routeCheckedMs < kRouteCheckMs) return;
  g_routeCheckedMs = now;
  // A settings change (the user clearing the entry) may start following again.
  static uint64_t settingsSeen = 0;
  if (uint64_t changes = ce::device::RegistryChanges(HKEY_CURRENT_USER); changes != settingsSeen) {
    settingsSeen = changes;
    g_routeLooks = true;
  }
  if (!g_routeLooks) return;
  static const std::string chosen = ce::device::Root() + kRouteFile;
  std::string notice = today::FollowDefaultRoute("/proc/net/route", chosen, today::RouteStart::Later, &g_routeLooks);
  if (notice.empty()) return;
  std::fprintf(stderr, "norvane-today: %s\n", notice.c_str());
  if (HWND window = today::TodayWindow()) PostMessageW(window, kReloadMessage, 0, 0);
}

// Prints one paint's text line, flushed, so it can feed a status bar.
// A line nobody reads any more (the status bar that started the meter has
// gone) ends the meter in order, as SIGTERM does: its counters are saved
// and the folder's lock is let go for the bar's next meter.
void PrintPaint(const today::ItemPaint& paint) {
  if (!figures::OnTodayPaint(paint.text) && !today::StopRequested()) {
    std::fprintf(stderr, "norvane-today: standard output is closed; stopping\n");
    today::RequestStop();
  }
  today::ObserveHistory();
  today::KeepQuota();
  if (g_followRoute) FollowRouteAfterPaint();
  if (!g_windowed) {
    // Headless, the item's first paint has found its fonts and learnt its
    // glyphs: what found them, the font files' pages and the heap it leaves
    // free go back, for a smaller resident set; so do the pages a later
    // paint read (a new face, a new character), when it read any.
    ce::gdi::ReleaseFontMemory();
    if (today::ItemPaintCount() == 1) malloc_trim(0);
  }
  if (g_paintLimit && today::ItemPaintCount() >= g_paintLimit) today::RequestStop();
}

// SIGINT, SIGTERM and SIGHUP: blocked from before main on (every thread
// inherits the mask) and taken by the signal watcher, so a stop asked for
// while the program starts is kept, not the default death.
sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}
void BlockStopSignals(int, char**, char**) {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}
// Run before every library's initialisers, as soon as the program is loaded.
__attribute__((section(".preinit_array"), used)) void (*const g_blockStopSignals)(int, char**, char**) =
    BlockStopSignals;

// The watcher's wake-up (an eventfd): main writes it when the registry's
// watch has begun (g_registryEdits) and to end the watcher.
int g_watcherWake = -1;
std::atomic<int> g_registryEdits{-1};

void OnSignal(int sig) {
  if (sig == SIGHUP) {
    if (HWND window = today::TodayWindow()) PostMessageW(window, kReloadMessage, 0, 0);
  } else if (sig == SIGINT || sig == SIGTERM) {
    today::RequestStop();
  }
}

// Turns the three signals into messages for the Today window, and takes in
// the registry watch's news of a change in the settings' folder. It sleeps
// until one of them comes, so an idle host wakes only for its timers and
// its ticks look at no settings file; main ends it through g_watcherWake
// after setting g_stopWatching.
void WatchSignals(sigset_t set) {
  int signals = signalfd(-1, &set, SFD_CLOEXEC);
  while (!g_stopWatching) {
    if (signals < 0) {  // no signalfd: the signals alone, as they come
      int sig = sigwaitinfo(&set, nullptr);
      if (!g_stopWatching) OnSignal(sig);
      continue;
    }
    const int edits = g_registryEdits.load();
    pollfd fds[3] = {{signals, POLLIN, 0}, {g_watcherWake, POLLIN, 0}, {edits, POLLIN, 0}};
    if (poll(fds, edits >= 0 ? 3 : 2, -1) < 0) continue;  // EINTR
    if (g_stopWatching) break;
    if (fds[1].revents) {
      uint64_t count = 0;
      ssize_t n = read(g_watcherWake, &count, sizeof count);
      (void)n;  // non-blocking: a wake-up already taken reads nothing
    }
    if (edits >= 0 && fds[2].revents) ce::device::TakeRegistryEdits();
    signalfd_siginfo info{};
    if (fds[0].revents && read(signals, &info, sizeof info) == ssize_t(sizeof info)) OnSignal(int(info.ssi_signo));
  }
  if (signals >= 0) close(signals);
}

void WakeWatcher();
void StopWatcher(std::thread& watcher) {
  g_stopWatching = true;
  if (g_watcherWake >= 0) WakeWatcher();
  pthread_kill(watcher.native_handle(), SIGHUP);  // a watcher in sigwaitinfo
  watcher.join();
  if (g_watcherWake >= 0) close(g_watcherWake);
  g_watcherWake = -1;
}

void WakeWatcher() {
  uint64_t one = 1;
  ssize_t n = write(g_watcherWake, &one, sizeof one);
  (void)n;  // an eventfd write of 1 cannot fail short of overflow
}

void RunMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, 0, 0, 0) > 0) {
    if (msg.message == kReloadMessage) {
      g_routeLooks = true;
      figures::ReloadTodayOutput();
      today::SendClearCache();
      today::RunReloadChecks();
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The Linux network services, counting on from the baseline saved with the
// counter file in place (same boot, same link instance), and saving theirs
// with every new version of it just before it lands: after a crash the
// counter file and the baseline always belong together. True when the
// baseline of the save in place was taken up.
bool StartLinuxNetwork(const std::string& root) {
  ce::net::LinuxOptions net;
  net.connectTarget = ReadConnectValue;
  net.connectTargetChanges = [] { return ce::device::RegistryChanges(HKEY_CURRENT_USER); };
  net.onFailure = today::PostNoticeBox;
  net.onWatchedUp = PollNow;  // a session's first look at its link-up
  net.baselineFile = root + kBaselineFile;
  net.savedUnitBytes = kSavedUnitBytes;
  net.savedUnitMs = 1000;  // and whole seconds
  // Restored before the item's first look, which starts the counts.
  std::shared_ptr<ce::net::Services> backend = ce::net::InstallNewLinuxServices(net);
  // Before the first counter save there is no file to name: its stand-in
  // lets a count started then survive a restart as well.
  std::string stamp = ce::device::FileStamp(kCounterFile);
  bool restored = ce::net::RestoreLinuxBaseline(backend, stamp.empty() ? "no-counter-file" : stamp);
  today::StartQuota(backend, g_connection, PollNow);  // a traffic limit held by the kernel too
  ce::device::WatchReplacement(kCounterFile, [backend](const std::string& stamp) {
    ce::net::SaveLinuxBaseline(backend, stamp);
    today::SaveHistory();
    figures::OnCountersReplaced();
  });
  return restored;
}

bool StartScreen(const today::TodayOptions& options, std::string* error) {
  // Nobody looks at a headless screen: it is laid out and measured as on
  // screen, and no pixel is written.
  ce::gdi::SetRasterising(g_windowed);
  // Its fonts' advances kept with the device, for a start without hinting.
  if (!g_windowed) ce::gdi::KeepFontAdvances(ce::device::Root() + kAdvanceFile);
  today::ProvisionOptions provision;
  std::string library = options.library.empty() ? today::DefaultItemLibrary() : options.library;
  if (library.empty()) {
    *error = "no item library was built with this host; give one with --library";
    return false;
  }
  provision.libraryPath = std::u16string(library.begin(), library.end());
  // Where the device follows the default route, its first start says how.
  std::optional<today::RouteStart> routeStart;
  g_device->firstStart(&provision, &routeStart);
  if (!today::ProvisionDevice(provision, error)) {
    *error += today::WhyNotWritable(ce::device::Root() + "/registry");
    return false;
  }
  // The settings' folder exists now: a tick need not look at its files.
  if (g_watcherWake >= 0 && g_registryEdits.load() < 0) {
    g_registryEdits = ce::device::WatchRegistryEdits();
    WakeWatcher();
  }
  if (routeStart) {
    g_routeNotice = today::FollowDefaultRoute("/proc/net/route", ce::device::Root() + kRouteFile, *routeStart);
    g_followRoute = true;
  }
  // A provisioned folder may still refuse writes (nothing new to write at
  // this start): the settings and counter saves would then fail unseen.
  for (const char* folder : {"/registry", "/windows"}) {
    std::string why = today::WhyNotWritable(ce::device::Root() + folder);
    if (!why.empty()) {
      *error = "cannot write the device folder" + why;
      return false;
    }
  }
  figures::ConfigureTodayOutput(
      {!g_windowed && !options.quiet, options.json, options.metricsDir, g_connection, mqtt::FeedListener()});
  today::ScreenOptions screen;
  screen.clockTimer = g_device->clockTimer;
  screen.onItemPaint = PrintPaint;
  if (!today::OpenTodayScreen(screen, error)) return false;
  if (!today::LoadItem(error)) {
    today::CloseTodayScreen();
    return false;
  }
  if (!today::ItemWindow()) std::fprintf(stderr, "norvane-today: the item is disabled; nothing to show\n");
  return true;
}

int RunReal(const today::TodayOptions& options) {
  std::string error;
  if (!today::OpenWindowIfWanted(options, &g_windowed, &error) || !StartScreen(options, &error)) {
    std::fprintf(stderr, "norvane-today: %s\n", error.c_str());
    today::CloseWindowIfOpen();
    return 1;
  }
  if (!today::ItemWindow()) {
    today::CloseTodayScreen();
    today::CloseWindowIfOpen();
    return 0;
  }
  today::SetNoticeBoxes(g_windowed);
  today::EnableHostChecks();
  // Told on standard error only: information, not a failure to be boxed.
  if (!g_routeNotice.empty()) std::fprintf(stderr, "norvane-today: %s\n", g_routeNotice.c_str());
  today::RunStartChecks();
  today::ArmStop(today::TodayWindow());
  // The first look at once, not a whole idle interval after the start.
  g_itemWindow = today::ItemWindow();
  PollNow();
  RunMessageLoop();
  g_itemWindow = 0;
  today::ArmStop(0);
  // The item window goes and the library is unloaded before the window.
  today::CloseTodayScreen();
  return today::CloseWindowIfOpen() ? 0 : 1;
}

// The simulated device: the clock moves with the machine's, 100 ms at a
// time; with a paint limit it runs as fast as it can instead.
int RunSimulated(const today::TodayOptions& options) {
  int status = 0;
  std::atomic<bool> started{false};
  ce::sim::RunScript(
      [&] {
        std::string error;
        if (!StartScreen(options, &error)) {
          std::fprintf(stderr, "norvane-today: %s\n", error.c_str());
          status = 1;
          today::RequestStop();
          return;
        }
        started = true;
        if (!today::ItemWindow()) {
          today::RequestStop();
          return;
        }
        today::ArmStop(today::TodayWindow());
        RunMessageLoop();
        today::ArmStop(0);
      },
      [&] {
        size_t debugSeen = 0;
        while (!today::StopRequested()) {
          ce::sim::Advance(100);
          if (options.debug) {
            ce::sim::OnUi([&] {
              const auto& out = ce::sim::DebugOutput();
              for (; debugSeen < out.size(); ++debugSeen)
                std::fprintf(stderr, "%s\n", today::TextLine(out[debugSeen]).c_str());
            });
          }
          if (!g_paintLimit) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ce::sim::OnUi([] { today::CloseTodayScreen(); });
      });
  if (started) today::CloseTodayScreen();
  return status;
}

// The folder of connection `name`: 0, or the exit status after saying why
// (2 for a connection that was never added, which a restart cannot mend).
int ConnectionRoot(const std::string& name, std::string* root) {
  std::string data, error;
  if (!today::DataFolder(&data, &error)) {
    std::fprintf(stderr, "norvane-today: %s\n", error.c_str());
    return 1;
  }
  *root = today::ConnectionFolder(data, name);
  std::error_code ec;
  if (name != today::kDefaultConnection && !std::filesystem::is_directory(*root, ec)) {
    std::fprintf(stderr, "norvane-today: no connection \"%s\" in %s (norvane connection add %s makes it)\n",
                 name.c_str(), data.c_str(), name.c_str());
    return 2;
  }
  return 0;
}

// The real device's first start: the first settings, and the interface of
// the default route as the watched entry. With no entry chosen yet,
// provisioning may choose the route's now, told unless the folder had no
// settings at all; the route is followed from then on.
void RealFirstStart(today::ProvisionOptions* provision, std::optional<today::RouteStart>* route) {
  provision->firstSettings = true;
  std::string iface = today::DefaultRouteInterface("/proc/net/route");
  provision->firstEntry = std::u16string(iface.begin(), iface.end());
  *route = today::RouteStart::Later;
  if (today::ReadWatchedEntry().empty()) {
    HKEY key = 0;
    bool hadSettings = RegOpenKeyExW(HKEY_CURRENT_USER, today::kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (hadSettings) RegCloseKey(key);
    *route = hadSettings ? today::RouteStart::Told : today::RouteStart::Quiet;
  }
}

bool RealFolder(std::string* root, bool* temporary, std::string* error) {
  *temporary = false;
  return today::DefaultDeviceFolder(root, error);
}

// Trying things out on the simulated device must not touch the real
// device's folder: it runs in a temporary one.
bool TemporaryFolder(std::string* root, bool* temporary, std::string* error) {
  std::string pattern = (std::filesystem::temp_directory_path() / "norvane-today-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    *error = std::string("cannot make a temporary device folder: ") + std::strerror(errno);
    return false;
  }
  *root = pattern;
  *temporary = true;
  return true;
}

bool StartScriptedNetwork(const std::string&) {
  ce::net::InstallScripted();
  // The history, metrics and session file follow each new counter file.
  ce::device::WatchReplacement(kCounterFile, [](const std::string&) {
    today::SaveHistory();
    figures::OnCountersReplaced();
  });
  return false;
}

const DeviceChoice kRealDevice = {
    ce::device::Kind::Real, nullptr, true, RealFolder, RealFirstStart, StartLinuxNetwork, RunReal,
};
const DeviceChoice kSimulatedDevice = {
    ce::device::Kind::Simulated, "the simulated device does not have", false, TemporaryFolder,
    [](today::ProvisionOptions*, std::optional<today::RouteStart>*) {}, StartScriptedNetwork, RunSimulated,
};

}  // namespace

int main(int argc, char** argv) {
  today::TodayOptions options;
  std::string error;
  if (!today::ParseTodayOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::fprintf(stderr, "norvane-today: %s\n(try norvane-today --help)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(today::kTodayUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::puts("norvane-today " NORVANE_VERSION);
    return 0;
  }
  g_device = options.simulated ? &kSimulatedDevice : &kRealDevice;
  if (!today::CheckWindowOptions(options, g_device->noWindow, &error)) {
    std::fprintf(stderr, "norvane-today: %s\n(try norvane-today --help)\n", error.c_str());
    return 2;
  }
  g_paintLimit = options.paints;

  const sigset_t signals = StopSignals();  // blocked since before main
  // A closed standard output is an error of the write, which stops the
  // meter in order, never a signal that ends it unsaved.
  signal(SIGPIPE, SIG_IGN);

  bool temporaryRoot = false;
  ce::device::Options device;
  device.kind = g_device->kind;
  device.debugToStderr = options.debug;
  device.root = options.root;
  if (!options.connection.empty()) {
    int rc = ConnectionRoot(options.connection, &device.root);
    if (rc != 0) return rc;
  } else if (device.root.empty() && !g_device->defaultFolder(&device.root, &temporaryRoot, &error)) {
    std::fprintf(stderr, "norvane-today: %s\n", error.c_str());
    return 1;
  }
  g_connection = !options.connection.empty() ? options.connection
                 : options.root.empty()         ? std::string(today::kDefaultConnection)
                                                : today::ConnectionNameOf(options.root);
  if (!options.mqtt.empty() && !mqtt::PrepareFeed(options.mqtt, options.mqttAuth, g_connection, &error)) {
    std::fprintf(stderr, "norvane-today: %s\n", error.c_str());
    return 2;
  }
  if (!today::LockDeviceFolder(device.root, &error)) {
    std::fprintf(stderr, "norvane-today: %s\n", error.c_str());
    return 1;
  }
  // Watching from before the boot: a stop while the device starts is kept.
  g_watcherWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::thread watcher(WatchSignals, signals);
  ce::sim::SetScreenSize(options.width, options.height);
  if (!ce::device::Boot(device, &error)) {
    std::fprintf(stderr, "norvane-today: %s\n", error.c_str());
    StopWatcher(watcher);
    return 1;
  }
  // A running session's counts go on from the last save.
  bool continuing = g_device->startNetwork(device.root);
  today::StartHistory(device.root, continuing, kSavedUnitBytes);

  figures::StartSessionFile();
  today::WatchCounterSaves(true);
  int status = 1;
  if (!mqtt::StartFeed(&error)) std::fprintf(stderr, "norvane-today: %s\n", error.c_str());
  else status = today::StopRequested() ? 0 : g_device->run(options);
  mqtt::StopFeed();
  StopWatcher(watcher);
  ce::device::EndRegistryWatch();
  figures::EndSessionFile();
  ce::device::WatchReplacement(kCounterFile, nullptr);
  today::EndHistory();
  today::EndQuota();
  today::WatchCounterSaves(false);
  ce::net::UninstallNetwork();
  ce::sim::ResetWindowSystem();
  ce::device::Shutdown();
  if (temporaryRoot) {
    std::error_code ec;
    std::filesystem::remove_all(device.root, ec);
  }
  return status;
}
