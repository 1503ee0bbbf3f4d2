// The draw log: every drawing call made on a DC with an owner window, kept
// per window so tests can assert what was drawn without reading pixels.
#include "gdi/draw_log.h"

#include <deque>
#include <map>

namespace ce::gdi {
namespace {

constexpr size_t kMaxRecordsPerWindow = 10000;

bool g_enabled = false;
std::map<HWND, std::deque<DrawRecord>> g_logs;

}  // namespace

namespace detail {

bool ShouldRecord(const DcObject& dc) { return g_enabled && dc.owner != 0; }

void Record(const DcObject& dc, HDC h, DrawRecord record) {
  if (!ShouldRecord(dc)) return;
  record.window = dc.owner;
  record.dc = h;
  record.clip = LogicalClip(dc);
  auto& log = g_logs[dc.owner];
  if (log.size() >= kMaxRecordsPerWindow) log.pop_front();
  log.push_back(std::move(record));
}

void SetFontFields(const DcObject& dc, DrawRecord* record) {
  if (const FontObject* font = FindAs<FontObject>(dc.font)) {
    record->fontHeight = font->lf.lfHeight;
    record->fontWeight = font->lf.lfWeight;
    record->fontItalic = font->lf.lfItalic;
    record->fontUnderline = font->lf.lfUnderline;
  }
}

}  // namespace detail

void EnableDrawLog(bool on) {
  auto lock = detail::Lock();
  g_enabled = on;
}

bool DrawLogEnabled() {
  auto lock = detail::Lock();
  return g_enabled;
}

std::vector<DrawRecord> DrawLog(HWND window) {
  auto lock = detail::Lock();
  auto it = g_logs.find(window);
  if (it == g_logs.end()) return {};
  return std::vector<DrawRecord>(it->second.begin(), it->second.end());
}

void ClearDrawLog(HWND window) {
  auto lock = detail::Lock();
  if (window == 0) {
    g_logs.clear();
  } else {
    g_logs.erase(window);
  }
}

}  // namespace ce::gdi
