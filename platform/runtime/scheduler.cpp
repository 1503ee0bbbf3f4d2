// The timeline's calls, each through the device configuration; thread ids.
#include "runtime/scheduler.h"

#include "runtime/device_config.h"

namespace ce::sched {
namespace {
thread_local DWORD tls_id = 0;
}  // namespace

uint64_t NowMs() { return config::Config().NowMs(); }

DWORD NewThreadId() {
  static std::atomic<uint32_t> next{0x1000};
  for (;;) {
    uint32_t id = next.fetch_add(4);
    if (id != 0 && id != 1000) return id;
  }
}

DWORD CurrentThreadId() {
  if (tls_id == 0) tls_id = NewThreadId();
  return tls_id;
}

void AdoptThreadId(DWORD id) { tls_id = id; }

std::shared_ptr<Worker> StartWorker(DWORD (*fn)(void*), void* param, DWORD* id) {
  DWORD wid = NewThreadId();
  if (id) *id = wid;
  return config::Config().StartWorker(fn, param, wid);
}

void SleepMs(DWORD ms) { config::Config().SleepMs(ms); }

// A worker is waited for as the configuration that started it runs it.
DWORD WaitWorker(const std::shared_ptr<Worker>& worker, DWORD ms) { return worker->owner->WaitWorker(worker, ms); }

bool WorkerExitCode(const std::shared_ptr<Worker>& worker, DWORD* code) {
  if (code) *code = worker->exitCode.load();
  return true;
}

void ForgetWorkers() { config::Config().ForgetWorkers(); }

}  // namespace ce::sched
