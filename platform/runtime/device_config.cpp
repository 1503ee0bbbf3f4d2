// Which device configuration is in use: the simulated one until a boot
// chooses.
#include "runtime/device_config.h"

#include <atomic>

namespace ce::config {
namespace {
std::atomic<DeviceConfig*> g_config{nullptr};
}  // namespace

DeviceConfig& Config() {
  DeviceConfig* config = g_config.load(std::memory_order_acquire);
  return config ? *config : SimulatedConfig();
}

void UseConfig(DeviceConfig& config) { g_config.store(&config, std::memory_order_release); }

}  // namespace ce::config
