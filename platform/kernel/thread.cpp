// Thread calls: threads behind handles of the shared table, sleeping and
// waiting on the device's timeline (see runtime/scheduler.h).
#include "ce/thread.h"

#include "runtime/scheduler.h"
#include "kernel/handles.h"

namespace {

// The handle's object: closing the handle forgets the thread, which runs on.
class ThreadObject : public ce::kernel::HandleObject {
 public:
  explicit ThreadObject(std::shared_ptr<ce::sched::Worker> worker) : worker(std::move(worker)) {}
  std::shared_ptr<ce::sched::Worker> worker;
};

std::shared_ptr<ThreadObject> FindThread(HANDLE h) {
  return ce::kernel::LookupHandleAs<ThreadObject>(h, ce::kernel::HandleKind::Thread);
}

}  // namespace

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, void* param, DWORD flags, DWORD* threadId) {
  if (!start || flags != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The handle exists before the thread runs, so the thread may close it.
  auto object = std::make_shared<ThreadObject>(nullptr);
  HANDLE h = ce::kernel::NewHandle(ce::kernel::HandleKind::Thread, object);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  DWORD id = 0;
  // StartWorker writes the identifier before the thread's first instruction.
  object->worker = ce::sched::StartWorker(start, param, threadId ? threadId : &id);
  return h;
}

void Sleep(DWORD ms) { ce::sched::SleepMs(ms); }

DWORD GetCurrentThreadId() { return ce::sched::CurrentThreadId(); }

DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
  auto t = FindThread(h);
  if (!t || !t->worker) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return ce::sched::WaitWorker(t->worker, ms);
}

BOOL GetExitCodeThread(HANDLE h, DWORD* code) {
  auto t = FindThread(h);
  if (!t || !t->worker || !code) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return ce::sched::WorkerExitCode(t->worker, code) ? TRUE : FALSE;
}
