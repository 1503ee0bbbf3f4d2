// The simulated device's configuration: a virtual clock, one participant at
// a time on it (simulated/timeline.cpp), message boxes answered by the
// script or the answer queue, and every record tests read (draw log,
// message boxes, debug output) kept.
#include "ce/ui_host.h"
#include "ce/gdi_debug.h"
#include "kernel/device_folder.h"
#include "runtime/device_config.h"
#include "simulated/timeline.h"
#include "user/box_ways.h"
#include "user/screen.h"
#include "user/wm.h"

namespace ce::simulated {
namespace {

class SimulatedDevice final : public config::DeviceConfig {
 public:
  void Start(bool) override {
    ResetClock();
    ce::gdi::EnableDrawLog(true);  // tests and scenarios read what was drawn
  }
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
  // Waits as GetMessageW would but lets the loop look again, so that its
  // idle step sees what the script did meanwhile.
  int WaitInModalLoop(MSG*) override {
    ce::screen::PresentIfPainted();
    IdleUi();
    return -1;
  }
  // Only one thread runs at a time, so a call from a worker is as safe as
  // one from the UI thread.
  LRESULT SendFromOtherThread(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    return ce::user::CallProc(hwnd, msg, wParam, lParam);
  }

  // Every box is recorded. With a script running the box opens and the
  // script answers it; without one (unit tests) the queue answers at once.
  int PresentMessageBox(const config::BoxCall& box) override {
    return ce::user::AnswerRecorded(box, [&] {
      return box.onUiThread && ce::sim::ScriptRunning() ? ce::user::ShowBoxWindow(box, true)
                                                        : ce::user::AnswerFromQueue(box);
    });
  }
  void EmitDebugOutput(const std::u16string& text) override { ce::kernel::RecordDebugOutput(text); }
  bool OpenScreenWindow(const sdl::ScreenOptions&, std::string* error) override {
    *error = "the screen window needs the real device";
    return false;
  }
  // Bubbles are recorded only: no desktop sees a simulated device.
  void DeliverBubble(const std::u16string&, const std::u16string&, bool) override {}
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
