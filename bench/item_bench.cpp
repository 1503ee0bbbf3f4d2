// Benchmarks of the item's hot paths on the simulated device: one tick with
// its poll and paint (240 and 480 pixels wide, idle and during a session
// with the limit bars and the signal line), a long template, the settings
// load, the counter save, and a poll of the Linux network services over a
// fixture sysfs. Each reports heap allocations per iteration.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "accounting/poller.h"
#include "accounting/tick.h"
#include "alloc_count.h"
#include "ce/device.h"
#include "ce/gdi.h"
#include "ce/gdi_debug.h"
#include "ce/net_linux.h"
#include "ce/net_script.h"
#include "ce/registry.h"
#include "ce/today.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "core/settings.h"
#include "display/paint.h"
#include "display/templates.h"
#include "today/item.h"


// The record the item's window procedure works on: the item's own.
static MeterStateRecord& rec = OwnedRecord();
namespace {

namespace fs = std::filesystem;

// One booted simulated device on a fresh folder per benchmark.
class Device {
 public:
  Device() {
    std::string pattern = (fs::temp_directory_path() / "norvane-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    ce::device::Options options;
    options.root = root_;
    std::string error;
    if (!ce::device::Boot(options, &error)) std::abort();
    ce::gdi::EnableDrawLog(false);
    rec.~MeterStateRecord();
    new (&rec) MeterStateRecord();
  }
  ~Device() {
    ce::sim::ResetWindowSystem();
    ce::device::Shutdown();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

void SetText(WCHAR* field, const char16_t* text) {
  for (int i = 0; (field[i] = text[i]) != 0; ++i) {
  }
}

// NORVANE_BENCH_ITERATIONS fixes the iterations of every benchmark, so that
// scripts/bench-callgrind can take the difference of two runs.
void Fixed(benchmark::internal::Benchmark* b) {
  const char* env = getenv("NORVANE_BENCH_ITERATIONS");
  if (env && atoi(env) > 0) b->Iterations(atoi(env));
}

void ReportAllocations(benchmark::State& state, uint64_t before) {
  state.counters["allocs/iter"] =
      benchmark::Counter(double(HeapAllocations() - before), benchmark::Counter::kAvgIterations);
}

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == TODAYM_GETCOLOR) return 0x00102030;
  if (msg == TODAYM_DRAWWATERMARK) return 1;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT ItemProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) return OnItemPaint(rec, hwnd);
  if (msg == WM_TIMER) return OnTick(rec, hwnd, wParam, lParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// state.range(0): scale (1: 240 wide, 2: 480 wide); range(1): 1 during a
// session with DrawLines and the signal line.
void BM_TickPollPaint(benchmark::State& state) {
  Device device;
  const int32_t scale = int32_t(state.range(0));
  const bool session = state.range(1) != 0;
  ce::net::ScriptedNetwork net = ce::net::InstallScripted();
  net.AddEntry(u"GPRS");
  net.AddLine(u"Cellular Line", 40000);
  SetText(rec.connect, u"GPRS");
  rec.Scale = scale;
  rec.blocksize = 1048576;
  rec.pricein = 50;
  rec.priceout = 50;
  HRASCONN connection = 0;
  if (session) {
    connection = net.AddConnection(u"GPRS");
    net.SetLinkStats(connection, {300000, 1500000, 115200, 600000});
    rec.DrawLines = 1;
    rec.sigline = 1;
    rec.DayLimit = 500;
    rec.MonthLimit = 20u << 20;
    rec.TotalLimit = 100000;
  }
  uint32_t pixels[32 * 32];
  for (uint32_t& p : pixels) p = 0xFF00FF00u;
  rec.IconOnline = rec.IconOffline = rec.IconAlarm =
      ce::gdi::CreateIconFromPixels(16 * scale, 16 * scale, pixels);
  WNDCLASSW host = {};
  host.lpfnWndProc = HostProc;
  host.lpszClassName = u"BenchHost";
  RegisterClassW(&host);
  WNDCLASSW item = {};
  item.lpfnWndProc = ItemProc;
  item.lpszClassName = u"BenchItem";
  RegisterClassW(&item);
  const int width = 240 * scale;
  HWND parent = CreateWindowExW(0, u"BenchHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, 320 * scale, 0, 0, 0, nullptr);
  HWND window = CreateWindowExW(0, u"BenchItem", u"", WS_CHILD | WS_VISIBLE, 0, 0, width,
                                rec.fstop + 10 * scale, parent, 0, 0, nullptr);
  // The first tick and paint make what a paint keeps (fonts, surfaces).
  OnTick(rec, window, kItemTimer, 0);
  UpdateWindow(window);
  DWORD elapsed = 600000;
  const uint64_t before = HeapAllocations();
  for (auto _ : state) {
    if (session) net.SetLinkStats(connection, {300000, 1500000, 115200, elapsed += 1000});
    OnTick(rec, window, kItemTimer, 0);
    UpdateWindow(window);
  }
  ReportAllocations(state, before);
  DestroyWindow(parent);
  DestroyIcon(rec.IconOnline);
}
BENCHMARK(BM_TickPollPaint)->Apply(Fixed)->ArgNames({"scale", "session"})->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1});

void BM_ExpandTemplate(benchmark::State& state) {
  Device device;
  rec.Connected = 1;
  rec.SessionIn = 1521600;
  rec.SessionOut = 321600;
  rec.SessionDur = 3725;
  rec.SessionCost = 496;
  SetText(rec.SessionName, u"GPRS");
  const char16_t kTemplate[] = u"%CI/%CO %CA %CC %CD %CT %CN %CS %CR|%DI %DO %DA %DC %DD|%MA %MC %MD|%AA %AC %AD %X";
  static_assert(sizeof kTemplate / sizeof kTemplate[0] <= kItemTextChars);
  WCHAR text[kItemTextChars];
  const uint64_t before = HeapAllocations();
  for (auto _ : state) {
    SetText(text, kTemplate);
    ExpandTemplate(rec, text);
    benchmark::DoNotOptimize(text);
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_ExpandTemplate)->Apply(Fixed);

void BM_LoadSettings(benchmark::State& state) {
  Device device;
  // Every save group once, so every value is present.
  SetText(rec.Online1, u"%CI kB %CC");
  SetText(rec.currency, u"USD");
  SetText(rec.logpath, u"\\My Documents\\gprs.log");
  rec.night = 1;
  rec.DayLimit = 500;
  SaveLimitSettings(rec);
  SaveCustomViewSettings(rec);
  SaveTariffSettings(rec);
  SaveGeneralSettings(rec);
  SaveCounters(rec);
  const uint64_t before = HeapAllocations();
  for (auto _ : state) LoadSettings(rec);
  ReportAllocations(state, before);
}
BENCHMARK(BM_LoadSettings)->Apply(Fixed);

void BM_SaveCounters(benchmark::State& state) {
  Device device;
  rec.TotalIn = 123456;
  rec.PeriodDate = 8051;
  const uint64_t before = HeapAllocations();
  for (auto _ : state) SaveCounters(rec);
  ReportAllocations(state, before);
}
BENCHMARK(BM_SaveCounters)->Apply(Fixed);

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A boot whose user hive holds one key of 10,000 values (each name once, so
// every value is looked up by folded name before it is stored).
void BM_BootWithKeyOf10000Values(benchmark::State& state) {
  Device device;
  std::string hive = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Big]\n";
  for (int i = 0; i < 10000; ++i) hive += "\"Value" + std::to_string(i) + "\"=dword:" + std::to_string(10000000 + i) + "\n";
  ce::device::Shutdown();
  WriteText(fs::path(device.root()) / "registry" / "HKEY_CURRENT_USER.reg", hive);
  ce::device::Options options;
  options.root = device.root();
  std::string error;
  for (auto _ : state) {
    if (!ce::device::Boot(options, &error)) std::abort();
    state.PauseTiming();
    ce::device::Shutdown();
    state.ResumeTiming();
  }
  if (!ce::device::Boot(options, &error)) std::abort();
}
BENCHMARK(BM_BootWithKeyOf10000Values)->Apply(Fixed)->Unit(benchmark::kMillisecond);

// A poll (enumerate, status, statistics) of the Linux services over a
// fixture sysfs with three interfaces.
void BM_LinuxPoll(benchmark::State& state) {
  Device device;
  fs::path sys = fs::path(device.root()) / "fixture-sys";
  fs::path proc = fs::path(device.root()) / "fixture-proc";
  int index = 2;
  for (const char* name : {"eth0", "wlan0", "wwan0"}) {
    fs::path n = sys / "class/net" / name;
    WriteText(n / "ifindex", std::to_string(index++) + "\n");
    WriteText(n / "flags", "0x1003\n");
    WriteText(n / "operstate", "up\n");
    WriteText(n / "carrier", "1\n");
    WriteText(n / "speed", "100\n");
    WriteText(n / "statistics/rx_bytes", "1500000\n");
    WriteText(n / "statistics/tx_bytes", "300000\n");
  }
  WriteText(proc / "net/route", "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                                "wwan0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n");
  ce::net::LinuxOptions options;
  options.sysfsRoot = sys.string();
  options.procRoot = proc.string();
  options.toolDirs = {};
  options.useNetworkManager = false;
  options.useModemManager = false;
  ce::net::InstallLinuxServices(options);
  SetText(rec.connect, u"wwan0");
  rec.blocksize = 1048576;
  PollConnection(rec, 0);
  const uint64_t before = HeapAllocations();
  for (auto _ : state) PollConnection(rec, 0);
  ReportAllocations(state, before);
  ce::net::UninstallNetwork();
}
BENCHMARK(BM_LinuxPoll)->Apply(Fixed);

}  // namespace

BENCHMARK_MAIN();
