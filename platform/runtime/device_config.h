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

namespace ce::sched {
struct Worker;
}

namespace ce::config {

// How a message box is presented and answered.
enum class BoxWay {
  Window,         // a modal box window, answered by a tap or a key
  WindowOrQueue,  // the same, or a queued answer once its loop is idle
  Queue,          // no window: the next queued answer, else the default one
  Print,          // no window: printed to standard error, the default answer
};

class DeviceConfig {
 public:
  virtual ~DeviceConfig() = default;

  // Boot: the clock starts again; `debugToStderr` as the host asked.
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
  // A modal loop found nothing: true when it has waited here (the loop looks
  // again), false when it should wait in GetMessageW.
  virtual bool IdleModal() = 0;
  // True when only one thread runs at a time, so that a window procedure
  // may be called directly from any thread.
  virtual bool OneThreadAtATime() const = 0;

  virtual BoxWay MessageBoxWay(bool onUiThread) const = 0;
  // Where debug output goes besides the record (when one is kept).
  virtual void WriteDebugOutput(const std::u16string& text) const = 0;
  // A host window (the SDL screen) may be opened.
  virtual bool OpensScreenWindow() const = 0;
  // Shell bubbles also go to the desktop's notification service.
  virtual bool SendsDesktopNotices() const = 0;

  // Records kept for tests.
  virtual bool KeepsDrawLog() const = 0;
  virtual bool KeepsMessageBoxes() const = 0;
  virtual bool KeepsDebugOutput() const = 0;
};

// The configuration in use.
DeviceConfig& Config();
// Boot only: puts `config` in use.
void UseConfig(DeviceConfig& config);

// The two configurations (simulated/, real/).
DeviceConfig& SimulatedConfig();
DeviceConfig& RealConfig();

}  // namespace ce::config
