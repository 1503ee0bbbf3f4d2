// Notices: standard error, and message boxes while the window is open.
#include "host/common/host_notice.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "ce/codepage.h"
#include "ce/msgbox.h"
#include "host/common/today_screen.h"

namespace today {
namespace {

// Atomic because PostNoticeBox reads it on any thread without taking g_mutex.
std::atomic<bool> g_boxes{false};
std::mutex g_mutex;
std::deque<std::string> g_posted;  // guarded by g_mutex

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// A box needs no program name in front of its lines.
std::string WithoutPrefixes(const std::string& text) {
  const std::string prefix = "norvane: ";
  std::string out;
  size_t at = 0;
  // `at` may equal the size, after a final newline or for an empty text; substr then gives an
  // empty last line. "norvane: a\nnorvane: b" comes out as "a\nb".
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
    out += (out.empty() ? "" : "\n") + line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

void ShowBox(const std::string& text) {
  // UTF-8 never turns into more UTF-16 units than it has bytes, so this size is always enough; the
  // resize below cuts it to the units converted.
  std::u16string wide(text.size() + 1, u'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), wide.data(), int(wide.size()));
  wide.resize(size_t(n > 0 ? n : 0));
  MessageBoxW(TodayWindow(), wide.c_str(), u"Norvane", MB_OK | MB_ICONWARNING);
}

}  // namespace

void SetNoticeBoxes(bool boxes) { g_boxes = boxes; }

void ShowNotice(const std::string& text, bool printed) {
  std::string line = Trimmed(text);
  if (!printed) std::fprintf(stderr, "norvane-today: %s\n", line.c_str());
  if (g_boxes) ShowBox(line);
}

void PostNoticeBox(const std::string& text) {
  if (!g_boxes) return;
  {
    std::lock_guard lock(g_mutex);
    g_posted.push_back(WithoutPrefixes(Trimmed(text)));
  }
  // Posted after the text is queued and the lock released, so the handler finds the text and can
  // take g_mutex.
  PostMessageW(TodayWindow(), kNoticeMessage, 0, 0);
}

void ShowPostedNotices() {
  for (;;) {
    std::string text;
    {
      // The lock covers only the removal from the queue. Held during ShowBox, it would block every
      // posting thread until the user closes the box.
      std::lock_guard lock(g_mutex);
      if (g_posted.empty()) return;
      text = std::move(g_posted.front());
      g_posted.pop_front();
    }
    ShowBox(text);
  }
}

}  // namespace today
