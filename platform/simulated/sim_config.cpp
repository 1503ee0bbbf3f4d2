// The simulated device's configuration: a virtual clock, one participant at
// a time on it (simulated/timeline.cpp), message boxes answered by the
// script or the answer queue, and every record tests read (draw log,
// message boxes, debug output) kept.
#include "ce/ui_host.h"
#include "runtime/device_config.h"
#include "simulated/timeline.h"
#include "user/screen.h"

namespace ce::simulated {
namespace {

class SimulatedDevice final : public config::DeviceConfig {
 public:
  void Start(bool) override { ResetClock(); }
  // A simulated device always runs in a folder its host names.
  std::string DefaultRoot() const override { return ""; }

  uint64_t NowMs() const override { return ce::sim::NowMs(); }
  void LocalTime(SYSTEMTIME* time) const override { ce::simulated::LocalTime(time); }

  std::shared_ptr<sched::Worker> StartWorker(DWORD (*fn)(void*), void* param, DWORD id) override {
    return ce::simulated::StartWorker(fn, param, id);
  }
  void SleepMs(DWORD ms) override { ce::simulated::SleepMs(ms); }
  DWORD WaitWorker(const std::shared_ptr<sched::Worker>& worker, DWORD ms) override {
    return ce::simulated::WaitWorker(worker, ms);
  }
  void ForgetWorkers() override { ce::simulated::ForgetWorkers(); }

  void IdleWait(uint64_t) override {
    ce::screen::PresentIfPainted();
    IdleUi();
  }
  bool IdleModal() override {
    ce::screen::PresentIfPainted();
    IdleUi();
    return true;
  }
  bool OneThreadAtATime() const override { return true; }

  // With a script running the box opens and the script answers it; without
  // one (unit tests) the queue answers at once.
  config::BoxWay MessageBoxWay(bool onUiThread) const override {
    return onUiThread && ce::sim::ScriptRunning() ? config::BoxWay::WindowOrQueue : config::BoxWay::Queue;
  }
  void WriteDebugOutput(const std::u16string&) const override {}
  bool OpensScreenWindow() const override { return false; }
  bool SendsDesktopNotices() const override { return false; }

  bool KeepsDrawLog() const override { return true; }
  bool KeepsMessageBoxes() const override { return true; }
  bool KeepsDebugOutput() const override { return true; }
};

}  // namespace
}  // namespace ce::simulated

namespace ce::config {
DeviceConfig& SimulatedConfig() {
  // Never destroyed: workers parked forever may still reach it at exit.
  static auto* device = new simulated::SimulatedDevice;
  return *device;
}
}  // namespace ce::config
