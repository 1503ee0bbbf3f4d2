// The slot that holds the installed network-services backend.
#include "net/services.h"

#include <mutex>

namespace ce::net {
namespace {

std::mutex g_slotMutex;
std::shared_ptr<Services> g_backend;  // guarded by g_slotMutex

}  // namespace

void Install(std::shared_ptr<Services> backend) {
  std::shared_ptr<Services> previous;
  {
    std::lock_guard<std::mutex> lock(g_slotMutex);
    previous = std::move(g_backend);
    g_backend = std::move(backend);
  }
  // `previous` is let go outside the lock: its destructor may be long, and
  // calls still running on it keep it alive until they return.
}

std::shared_ptr<Services> Installed() {
  std::lock_guard<std::mutex> lock(g_slotMutex);
  return g_backend;
}

}  // namespace ce::net
