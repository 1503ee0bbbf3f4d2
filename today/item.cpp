// The item window and its procedure: every window and host message turned
// into the call of the part of the item that handles it.
#include "today/item.h"

#include <algorithm>

#include "accounting/limits.h"
#include "accounting/tick.h"
#include "ce/gdi.h"
#include "ce/user.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "core/settings.h"
#include "display/paint.h"
#include "display/signal.h"
#include "resources/resource.h"
#include "today/taps.h"

// Runs the item's window from library load to unload and routes its messages. Attaching stores the
// instance, scale and icons in MeterState; creating the item then registers the class, loads the
// settings and opens the window. From there the window procedure hands painting, ticks, taps,
// commands and the action key to their handlers, and TimerRunning records whether the item timer
// is set. Detaching drops the class and the icons.
const WCHAR kItemClassName[] = u"TodayWindowClassToToNorvane";

int32_t ItemHeight(const MeterStateRecord& rec) {
  // Formed in 64 bits, so any stored font height gives a defined figure;
  // kept between the item's own margin and the screen, so it stays visible.
  const int64_t margin = 10 * int64_t(rec.Scale);
  const int64_t screen = std::max<int64_t>(GetSystemMetrics(SM_CYSCREEN), margin);
  return int32_t(std::clamp<int64_t>(int64_t(rec.fstop) + margin, margin, screen));
}

namespace {

// The one record the item owns: filled by the library entry, worked on by
// the item window's procedure, which hands it to every rule it calls.
MeterStateRecord g_record;

HICON LoadItemIcon(const MeterStateRecord& rec, HINSTANCE instance, int id) {
  int size = 16 * rec.Scale;
  return HICON(LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

}  // namespace

MeterStateRecord& OwnedRecord() { return g_record; }

void AttachLibrary(HINSTANCE instance) {
  MeterStateRecord& rec = g_record;
  rec.Instance = instance;
  rec.Scale = GetSystemMetrics(SM_CXSCREEN) > 320 ? 2 : 1;
  rec.IconOffline = LoadItemIcon(rec, instance, IDI_OFFLINE);
  rec.IconOnline = LoadItemIcon(rec, instance, IDI_ONLINE);
  rec.IconAlarm = LoadItemIcon(rec, instance, IDI_ALARM);
}

void DetachLibrary(HINSTANCE instance) {
  MeterStateRecord& rec = g_record;
  UnregisterClassW(kItemClassName, instance);
  DestroyIcon(rec.IconOffline);
  DestroyIcon(rec.IconOnline);
  DestroyIcon(rec.IconAlarm);
  rec.IconOffline = rec.IconOnline = rec.IconAlarm = 0;
}

ATOM RegisterItemClass(HINSTANCE instance) {
  WNDCLASSW wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ItemWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kItemClassName;
  // RegisterClassW fails for a name that is already registered, so a leftover class is removed
  // first. With none registered this call just fails, and the result is ignored.
  UnregisterClassW(kItemClassName, instance);
  return RegisterClassW(&wc);
}

HWND InitializeCustomItem(TODAYLISTITEM* item, HWND parent) {
  if (item == nullptr || item->fEnabled == 0) return 0;
  MeterStateRecord& rec = g_record;
  RegisterItemClass(rec.Instance);
  LoadSettings(rec);
  HWND window = CreateWindowExW(0, kItemClassName, kItemClassName, WS_CHILD | WS_VISIBLE, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), ItemHeight(rec), parent, 0, rec.Instance,
                                nullptr);
  if (window) ShowWindow(window, SW_SHOWNORMAL);
  return window;
}

LRESULT OnItemPaint(MeterStateRecord& rec, HWND window) {
  HoldTicksForPaint(window);
  RefreshSignalLevel(rec);
  const bool exceeded = IsLimitExceeded(rec);  // once per paint: the alarm and the hang-up agree
  PaintItem(rec, window, rec.Selected, exceeded);
  AfterPaint(rec, window, exceeded);
  return 0;
}

LRESULT ItemWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MeterStateRecord& rec = g_record;
  switch (message) {
    case WM_CREATE:
      if (!rec.TimerRunning) {
        SetTimer(window, kItemTimer, ItemTimerInterval(rec, false), nullptr);
        rec.TimerRunning = 1;
      }
      return 1;
    case WM_DESTROY:
      if (rec.TimerRunning) {
        KillTimer(window, kItemTimer);
        rec.TimerRunning = 0;
      }
      // An orderly stop keeps what was counted since the last periodic
      // save, running session included, as that save would.
      SaveCounters(rec);
      break;
    case WM_PAINT:
      return OnItemPaint(rec, window);
    case WM_COMMAND:
      OnCommand(rec, window, int(wParam & 0xFFFF), lParam);
      break;
    case WM_TIMER:
      return OnTick(rec, window, wParam, lParam);
    case WM_LBUTTONDOWN:
      return OnTap(rec, window, wParam, lParam);
    case WM_TODAYCUSTOM_CLEARCACHE:
      LoadSettings(rec);
      if (!rec.TimerRunning) {
        SetTimer(window, kItemTimer, ItemTimerInterval(rec, rec.Connected == 1), nullptr);
        rec.TimerRunning = 1;
      }
      break;
    case WM_TODAYCUSTOM_QUERYREFRESHCACHE: {
      TODAYLISTITEM* item = reinterpret_cast<TODAYLISTITEM*>(wParam);
      if (item == nullptr || item->cyp != 0) return FALSE;
      item->cyp = DWORD(ItemHeight(rec));
      return TRUE;
    }
    case WM_TODAYCUSTOM_RECEIVEDSELECTION:
      rec.Selected = 1;
      return 1;
    case WM_TODAYCUSTOM_LOSTSELECTION:
      rec.Selected = 0;
      break;
    case WM_TODAYCUSTOM_ACTION:
      return OnAction(rec, window);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
