// The draw log: every drawing call made on a DC with an owner window, kept
// per window so tests can assert what was drawn without reading pixels.
#include "gdi/draw_log.h"

#include <map>
#include <vector>

namespace ce::gdi {
namespace {

constexpr size_t kMaxRecordsPerWindow = 10000;

bool g_enabled = false;

// One window's records, oldest first: a ring over slots that are reused
// (their texts keep their memory), so once a window's paints have filled
// it, logging them again costs no heap. Slots grow only while first == 0.
struct WindowLog {
  std::vector<DrawRecord> slots;
  size_t first = 0;
  size_t count = 0;

  DrawRecord& Next() {
    if (count < slots.size()) return slots[(first + count++) % slots.size()];
    if (slots.size() < kMaxRecordsPerWindow) {
      ++count;
      return slots.emplace_back();
    }
    DrawRecord& oldest = slots[first];  // full: the oldest goes
    first = (first + 1) % slots.size();
    return oldest;
  }
  const DrawRecord& At(size_t i) const { return slots[(first + i) % slots.size()]; }
  void Clear() { first = count = 0; }
};

// A cleared window keeps its entry and slots for its next records.
std::map<HWND, WindowLog> g_logs;

}  // namespace

namespace detail {

bool ShouldRecord(const DcObject& dc) { return g_enabled && dc.owner != 0; }

void Record(const DcObject& dc, HDC h, const DrawRecord& record) {
  if (!ShouldRecord(dc)) return;
  DrawRecord& slot = g_logs[dc.owner].Next();
  slot = record;  // copied into the slot's own memory
  slot.window = dc.owner;
  slot.dc = h;
  slot.clip = LogicalClip(dc);
}

DrawRecord& ScratchRecord() {
  static DrawRecord scratch;
  scratch = DrawRecord{};  // the text keeps its memory
  return scratch;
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
  std::vector<DrawRecord> out;
  CopyDrawLog(window, &out);
  return out;
}

void CopyDrawLog(HWND window, std::vector<DrawRecord>* out) {
  auto lock = detail::Lock();
  auto it = g_logs.find(window);
  size_t n = it == g_logs.end() ? 0 : it->second.count;
  out->resize(n);
  for (size_t i = 0; i < n; ++i) (*out)[i] = it->second.At(i);
}

void ClearDrawLog(HWND window) {
  auto lock = detail::Lock();
  if (window == 0) {
    g_logs.clear();
  } else if (auto it = g_logs.find(window); it != g_logs.end()) {
    it->second.Clear();
  }
}

}  // namespace ce::gdi
