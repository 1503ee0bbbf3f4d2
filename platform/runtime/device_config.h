// The device configuration: everything that differs between the simulated
// and the real device, behind one interface chosen once, at boot. The rest
// of the platform calls through Config() and never asks which device it
// runs on. Before the first boot the simulated configuration is in use, so
// the clock, the timers and the workers have one defined behaviour; after a
// shutdown the last configuration stays until the next boot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ce/types.h"
#include "ce/user.h"

namespace ce::sched {
struct Worker;
}
namespace ce::sdl {
struct ScreenOptions;
}

namespace ce::config {

// One MessageBoxW call as the configuration presents it.
struct BoxCall {
  HWND owner = 0;
  std::u16string text;
  std::u16string caption;
  bool noCaption = false;  // lpCaption was null (the box says "Error")
  UINT type = 0;
  bool onUiThread = false;
};

class DeviceConfig {
 public:
  virtual ~DeviceConfig() = default;

  // Boot: the clock starts again, the draw log is kept where tests read
  // it; `debugToStderr` as the host asked.
  virtual void Start(bool debugToStderr) = 0;
  // The device folder when the host names none ("": there is none).
  virtual std::string DefaultRoot() const = 0;

  // The clock: milliseconds on the device's timeline, and local time.
  virtual uint64_t NowMs() const = 0;
  virtual void LocalTime(SYSTEMTIME* time) const = 0;

  // Workers: starting one (its id chosen by the caller), sleeping, timed
  // waits for a worker this configuration started, forgetting them all.
  virtual std::shared_ptr<sched::Worker> StartWorker(DWORD (*fn)(void*), void* param, DWORD id) = 0;
  virtual void SleepMs(DWORD ms) = 0;
  virtual DWORD WaitWorker(const std::shared_ptr<sched::Worker>& worker, DWORD ms) = 0;
  virtual void ForgetWorkers() = 0;

  // The message loop's idle wait: GetMessageW found nothing and the queue
  // stood at `seen`; returns when something may have come.
  virtual void IdleWait(uint64_t seen) = 0;
  // A modal loop found its queue empty: waits as the device waits. 1 with
  // *msg taken from the queue, 0 with WM_QUIT taken, -1 when it waited
  // without taking anything (the loop looks again, so that its idle step
  // sees what happened meanwhile).
  virtual int WaitInModalLoop(MSG* msg) = 0;
  // SendMessageW from a thread that is not the UI thread: the call made in
  // the way that is safe on this device (at once where one thread runs at a
  // time, else through the UI thread's queue, waiting for its answer).
  virtual LRESULT SendFromOtherThread(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;

  // Presents a message box and answers it; the device keeps the call where
  // it keeps records for tests.
  virtual int PresentMessageBox(const BoxCall& box) = 0;
  // Debug output: kept for tests, or written where the host asked.
  virtual void EmitDebugOutput(const std::u16string& text) = 0;
  // Opens the host's screen window (the SDL screen), or says why not.
  virtual bool OpenScreenWindow(const sdl::ScreenOptions& options, std::string* error) = 0;
  // Hands a shell bubble on to the desktop's notification service, where
  // the device has one (it is recorded either way).
  virtual void DeliverBubble(const std::u16string& title, const std::u16string& text, bool warning) = 0;
};

// The configuration in use.
DeviceConfig& Config();
// Boot only: puts `config` in use.
void UseConfig(DeviceConfig& config);

// The two configurations (simulated/, real/).
DeviceConfig& SimulatedConfig();
DeviceConfig& RealConfig();

}  // namespace ce::config
