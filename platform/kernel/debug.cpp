// The debug output channel: every text is recorded on the simulated device;
// the real device copies it to standard error (UTF-8) when asked to.
#include <cstdio>
#include <mutex>
#include <vector>

#include "ce/debug.h"
#include "ce/device.h"
#include "kernel/device_folder.h"
#include "kernel/utf.h"

namespace {
std::mutex g_mutex;
std::vector<std::u16string> g_output;
}  // namespace

void OutputDebugStringW(LPCWSTR lpOutputString) {
  std::u16string text = lpOutputString ? lpOutputString : u"";
  if (ce::device::Booted() && ce::device::CurrentKind() == ce::device::Kind::Real) {
    if (ce::device::internal::DebugToStderr()) {
      std::string utf8 = ce::kernel::Utf16ToUtf8Lossy(text);
      std::fwrite(utf8.data(), 1, utf8.size(), stderr);
      if (utf8.empty() || utf8.back() != '\n') std::fputc('\n', stderr);
    }
    return;
  }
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
