// The debug output channel: the device configuration emits it (the
// simulated device records it here, the real device writes it to standard
// error when asked to).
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
  ce::config::Config().EmitDebugOutput(lpOutputString ? lpOutputString : u"");
}

namespace ce::kernel {
void RecordDebugOutput(const std::u16string& text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_output.push_back(text);
}

void ResetDebugOutput() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_output.clear();
}
}  // namespace ce::kernel

namespace ce::sim {
const std::vector<std::u16string>& DebugOutput() { return g_output; }
void ClearDebugOutput() { ce::kernel::ResetDebugOutput(); }
}  // namespace ce::sim
