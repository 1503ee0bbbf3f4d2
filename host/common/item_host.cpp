// The item half of the Today screen: loading the library, calling the item
// entry, laying the item out, the host's messages to it, and the paint hook
// that tells the host what each paint of the item drew.
#include <algorithm>

#include "ce/registry.h"
#include "ce/text_watch.h"
#include "ce/user.h"
#include "host/common/provision.h"
#include "host/common/today_state.h"

namespace today {
namespace detail {
namespace {

// Sits in front of the item's window procedure: every WM_PAINT reports what
// the paint drew, its text from the watched window's text and, when the
// draw log is kept, every call. The paint record is reused, so a paint
// costs no heap once its longest text has been seen.
LRESULT ItemPaintHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TodayState& s = State();
  WNDPROC proc = s.itemProc;
  if (msg != WM_PAINT || hwnd != s.item) return CallWindowProcW(proc, hwnd, msg, wParam, lParam);
  if (s.options.drawLog) ce::gdi::ClearDrawLog(hwnd);
  ce::gdi::WatchWindowText(hwnd);
  LRESULT result = CallWindowProcW(proc, hwnd, msg, wParam, lParam);
  ItemPaint& paint = s.lastPaint;
  paint.hasText = ce::gdi::TakeWatchedText(&paint.text);
  if (s.options.drawLog) {
    ce::gdi::CopyDrawLog(hwnd, &paint.log);
    ce::gdi::ClearDrawLog(hwnd);
  } else {
    paint.log.clear();
  }
  ++s.paints;
  if (s.options.onItemPaint) s.options.onItemPaint(s.lastPaint);
  return result;
}

bool ReadDword(HKEY key, const char16_t* name, DWORD* value) {
  DWORD size = sizeof *value, type = 0;
  return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
         size == sizeof *value;
}

// The item key's "DLL" and "Enabled". False when the key or "DLL" is missing.
bool ReadItemKey(std::u16string* dll, BOOL* enabled, DWORD* order) {
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kItemKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0, type = 0;
  bool ok = RegQueryValueExW(key, u"DLL", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size >= 2;
  if (ok) {
    std::u16string text(size / 2, u'\0');
    ok = RegQueryValueExW(key, u"DLL", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
         ERROR_SUCCESS;
    text.resize(std::min<size_t>(text.size(), size / 2));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    *dll = text;
    ok = ok && !text.empty();
  }
  DWORD value = 1;
  *enabled = ReadDword(key, u"Enabled", &value) ? (value != 0) : TRUE;
  value = 0;
  *order = ReadDword(key, u"Order", &value) ? value : 0;
  RegCloseKey(key);
  return ok;
}

}  // namespace

void ReadSelectability() {
  HKEY key = 0;
  DWORD value = 0;
  bool ok = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kItemKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
  if (ok) {
    ok = ReadDword(key, u"Selectability", &value);
    RegCloseKey(key);
  }
  State().selectable = ok && value == 2;
  if (!State().selectable && State().selected) SendSelection(false);
}

void LayOutItem() {
  TodayState& s = State();
  if (!s.item) return;
  MoveWindow(s.item, 0, ItemTop(), GetSystemMetrics(SM_CXSCREEN), int(s.record.cyp), TRUE);
}

}  // namespace detail

using detail::State;

bool LoadItem(std::string* error) {
  detail::TodayState& s = State();
  if (s.loaded) {
    *error = "the item is loaded already";
    return false;
  }
  if (!s.window) {
    *error = "the Today screen is not open";
    return false;
  }
  std::u16string dll;
  BOOL enabled = TRUE;
  DWORD order = 0;
  if (!detail::ReadItemKey(&dll, &enabled, &order)) {
    *error = "the Today item key has no \"DLL\" value";
    return false;
  }
  if (!LoadItemLibrary(dll, &s.library, error)) return false;
  s.loaded = true;
  s.record = TODAYLISTITEM{};
  const char16_t name[] = u"Norvane";
  std::copy(std::begin(name), std::end(name), s.record.szName);
  s.record.tlit = tlitCustom;
  s.record.dwOrder = order;
  s.record.fEnabled = enabled;
  s.record.cyp = 0;
  size_t n = std::min(dll.size(), size_t(MAX_PATH - 1));
  std::copy(dll.begin(), dll.begin() + long(n), s.record.szDLLPath);
  s.record.hinstDLL = s.library.module;
  s.paints = 0;
  s.lastPaint = ItemPaint{};
  s.selected = false;
  detail::ReadSelectability();
  ce::gdi::EnableDrawLog(s.options.drawLog);
  s.item = s.library.entry(&s.record, s.window);
  s.record.hwndCustom = s.item;
  if (!s.item) return true;  // a disabled item shows nothing
  s.itemProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(s.item, GWLP_WNDPROC));
  SetWindowLongPtrW(s.item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&detail::ItemPaintHook));
  SendQueryRefreshCache();
  detail::LayOutItem();
  return true;
}

void UnloadItem() {
  detail::TodayState& s = State();
  if (!s.loaded) return;
  if (s.item && IsWindow(s.item)) DestroyWindow(s.item);
  ce::gdi::WatchWindowText(0);
  s.item = 0;
  s.itemProc = nullptr;
  s.selected = false;
  UnloadItemLibrary(&s.library);
  s.loaded = false;
}

bool ItemLoaded() { return State().loaded; }
HWND ItemWindow() { return State().item; }
const TODAYLISTITEM& ItemRecord() { return State().record; }
const ItemLibrary& LoadedLibrary() { return State().library; }
const ItemPaint& LastItemPaint() { return State().lastPaint; }
uint64_t ItemPaintCount() { return State().paints; }

RECT ItemRect() {
  RECT rc{};
  if (State().item) GetWindowRect(State().item, &rc);
  return rc;
}

LRESULT SendClearCache() {
  detail::TodayState& s = State();
  if (!s.item) return 0;
  LRESULT r = SendMessageW(s.item, WM_TODAYCUSTOM_CLEARCACHE, 0, 0);
  detail::ReadSelectability();
  SendQueryRefreshCache();
  return r;
}

LRESULT SendQueryRefreshCache() {
  detail::TodayState& s = State();
  if (!s.item) return 0;
  LRESULT r = SendMessageW(s.item, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&s.record), 0);
  if (r) detail::LayOutItem();
  return r;
}

LRESULT SendSelection(bool selected) {
  detail::TodayState& s = State();
  if (!s.item) return 0;
  s.selected = selected;
  return SendMessageW(s.item, selected ? WM_TODAYCUSTOM_RECEIVEDSELECTION : WM_TODAYCUSTOM_LOSTSELECTION, 0, 0);
}

LRESULT SendAction() {
  detail::TodayState& s = State();
  if (!s.item) return 0;
  return SendMessageW(s.item, WM_TODAYCUSTOM_ACTION, 0, 0);
}

bool ItemSelectable() { return State().selectable; }

}  // namespace today
