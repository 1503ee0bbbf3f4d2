// A small worker thread that runs jobs one after another, so that slow tool
// runs (hanging up, connecting, asking the modem) never hold up the
// user-interface thread. Jobs are plain functions; whoever needs a result
// shares a JobOutcome with the job.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ce::linuxnet {

// The result of one job, waited for with a time limit.
class JobOutcome {
 public:
  void Finish(bool ok);
  // True once finished; waits at most waitMs for that.
  bool WaitFor(uint32_t waitMs);
  bool Done();
  bool Ok();  // meaningful once Done()

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  bool ok_ = false;
};

class Worker {
 public:
  Worker() = default;
  // Drops the jobs not started yet and waits for the running one (its own
  // time limit bounds the wait).
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Queues a job; the thread starts with the first job.
  void Post(std::function<void()> job);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;  // guarded by mutex_
  bool running_ = false;                    // a job is executing; guarded by mutex_
  bool stopping_ = false;                   // guarded by mutex_
  std::thread thread_;
};

}  // namespace ce::linuxnet
