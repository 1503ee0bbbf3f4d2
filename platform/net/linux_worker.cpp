// One background thread per Worker, started on first use.
#include "net/linux_worker.h"

#include <chrono>

namespace ce::linuxnet {

// Runs posted jobs one at a time on a single thread and lets others wait for a result through a
// JobOutcome. Run takes jobs from the front of the queue under mutex_ but releases it while a job
// executes, so Post need not wait for that job. Once stopping_ is set, no further job is accepted
// or started.
void JobOutcome::Finish(bool ok) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    ok_ = ok;
  }
  finished_.notify_all();
}

bool JobOutcome::WaitFor(uint32_t waitMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate also covers a Finish that came before the wait, as well as spurious wakeups.
  return finished_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return done_; });
}

bool JobOutcome::Done() {
  std::lock_guard<std::mutex> lock(mutex_);
  return done_;
}

bool JobOutcome::Ok() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ok_;
}

Worker::~Worker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  // Joined without the lock, because Run needs mutex_ to see stopping_ and return.
  if (thread_.joinable()) thread_.join();
}

void Worker::Post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void Worker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = true;
    lock.unlock();
    job();
    lock.lock();
    running_ = false;
  }
}

}  // namespace ce::linuxnet
