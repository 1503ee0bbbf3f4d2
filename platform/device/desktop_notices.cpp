// Delivering shell bubbles on the real device: one delivery thread per queue
// sends the notices in order through the chosen sender, by default the
// desktop's notification service (desktop_sender.h).
#include "device/desktop_notices.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "device/desktop_sender.h"

namespace ce::device {
namespace {

constexpr size_t kMaxWaiting = 64;
constexpr auto kDrainWait = std::chrono::seconds(2);

// ---- The queue and its thread ----------------------------------------------

struct NoticeQueue {
  std::mutex mutex;
  std::condition_variable wake;  // a notice came, or stop
  std::condition_variable idle;  // the queue ran empty
  std::deque<DesktopNotice> waiting;  // guarded by mutex
  bool sending = false;               // guarded by mutex
  bool stop = false;                  // guarded by mutex
};

std::mutex g_mutex;
std::shared_ptr<NoticeQueue> g_queue;  // guarded by g_mutex
NoticeSender g_sender;                 // guarded by g_mutex; empty: the desktop

NoticeSender CurrentSender() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_sender ? g_sender : NoticeSender(internal::SendToDesktop);
}

// The delivery thread: owns its queue through the shared pointer, so it may
// outlive the device's shutdown while a send is stuck.
void Deliver(std::shared_ptr<NoticeQueue> q) {
  std::unique_lock<std::mutex> lock(q->mutex);
  for (;;) {
    q->wake.wait(lock, [&] { return q->stop || !q->waiting.empty(); });
    if (q->waiting.empty()) return;  // stopping with nothing left
    DesktopNotice notice = std::move(q->waiting.front());
    q->waiting.pop_front();
    q->sending = true;
    lock.unlock();
    CurrentSender()(notice);
    lock.lock();
    q->sending = false;
    if (q->waiting.empty()) q->idle.notify_all();
    if (q->stop) return;
  }
}

}  // namespace

void SetNoticeSender(NoticeSender sender) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sender = std::move(sender);
}

namespace internal {

void PostDesktopNotice(DesktopNotice notice) {
  std::shared_ptr<NoticeQueue> q;
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_queue) {
      g_queue = std::make_shared<NoticeQueue>();
      start = true;
    }
    q = g_queue;
  }
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    if (q->waiting.size() >= kMaxWaiting) return;
    q->waiting.push_back(std::move(notice));
  }
  q->wake.notify_one();
  if (!start) return;
  try {
    std::thread(Deliver, q).detach();
  } catch (const std::system_error&) {
    // No thread to be had: this queue is given up (its notices are not
    // shown) and the next notice tries again.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_queue == q) g_queue.reset();
  }
}

void StopDesktopNotices() {
  std::shared_ptr<NoticeQueue> q;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    q = std::move(g_queue);
    g_queue.reset();
  }
  if (!q) return;
  std::unique_lock<std::mutex> lock(q->mutex);
  q->idle.wait_for(lock, kDrainWait, [&] { return q->waiting.empty() && !q->sending; });
  q->stop = true;
  q->waiting.clear();
  q->wake.notify_all();
}

}  // namespace internal
}  // namespace ce::device
