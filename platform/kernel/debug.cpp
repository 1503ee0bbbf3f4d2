// The debug output channel: recorded where the device configuration keeps
// records (the simulated device), written where it says (the real device:
// standard error, when asked to).
#include <mutex>
#include <vector>

#include "ce/debug.h"
#include "ce/device.h"
#include "runtime/device_config.h"

namespace {
std::mutex g_mutex;
std::vector<std::u16string> g_output;
}  // namespace

void OutputDebugStringW(LPCWSTR lpOutputString) {
  std::u16string text = lpOutputString ? lpOutputString : u"";
  const auto& config = ce::config::Config();
  config.WriteDebugOutput(text);
  if (!config.KeepsDebugOutput()) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_output.push_back(std::move(text));
}

namespace ce::kernel {
void ResetDebugOutput() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_output.clear();
}
}  // namespace ce::kernel

namespace ce::sim {
const std::vector<std::u16string>& DebugOutput() { return g_output; }
void ClearDebugOutput() { ce::kernel::ResetDebugOutput(); }
}  // namespace ce::sim
