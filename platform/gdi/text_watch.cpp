// The watched window's last drawn text (ce/text_watch.h). The text is kept
// in one buffer that only grows, so a paint costs no heap once the longest
// text has been seen.
#include "ce/text_watch.h"

#include "gdi/objects.h"
#include "gdi/text_watch.h"

namespace ce::gdi {
namespace {

HWND g_watched = 0;
std::u16string g_text;
bool g_has = false;

}  // namespace

namespace detail {

void NoteDrawnText(const DcObject& dc, const char16_t* text, size_t n) {
  if (!g_watched || dc.owner != g_watched) return;
  g_text.assign(text ? text : u"", text ? n : 0);
  g_has = true;
}

}  // namespace detail

void WatchWindowText(HWND window) {
  auto lock = detail::Lock();
  g_watched = window;
  g_text.clear();
  g_has = false;
}

bool TakeWatchedText(std::u16string* text) {
  auto lock = detail::Lock();
  bool had = g_has;
  if (had) text->assign(g_text);
  else text->clear();
  g_has = false;
  return had;
}

}  // namespace ce::gdi
