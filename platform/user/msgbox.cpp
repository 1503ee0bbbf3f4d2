// Message boxes. The simulated device records every call and answers from
// the queue the script filled; the real device, until dialogs can be drawn,
// shows the box on standard error and gives the default answer.
#include <cstdio>
#include <deque>
#include <mutex>

#include "ce/device.h"
#include "ce/msgbox.h"
#include "device/device_internal.h"
#include "kernel/utf.h"

namespace {

std::mutex g_mutex;
std::vector<ce::sim::MessageBoxCall> g_calls;
std::deque<int> g_answers;

int DefaultAnswer(UINT type) { return (type & 0xF) == MB_YESNO ? IDNO : IDOK; }

}  // namespace

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  std::u16string text = lpText ? lpText : u"", caption = lpCaption ? lpCaption : u"";
  if (ce::device::Booted() && ce::device::CurrentKind() == ce::device::Kind::Real) {
    std::fprintf(stderr, "[%s] %s\n", ce::kernel::Utf16ToUtf8Lossy(caption).c_str(),
                 ce::kernel::Utf16ToUtf8Lossy(text).c_str());
    return DefaultAnswer(uType);
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  int answer = DefaultAnswer(uType);
  if (!g_answers.empty()) {
    answer = g_answers.front();
    g_answers.pop_front();
  }
  g_calls.push_back({hWnd, std::move(text), std::move(caption), uType, answer});
  return answer;
}

namespace ce::kernel {
void ResetMessageBoxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_calls.clear();
  g_answers.clear();
}
}  // namespace ce::kernel

namespace ce::sim {
const std::vector<MessageBoxCall>& MessageBoxes() { return g_calls; }
void ClearMessageBoxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_calls.clear();
}
void QueueMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answers.push_back(answer);
}
}  // namespace ce::sim
